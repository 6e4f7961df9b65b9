// The page tabs follow the pages (names, order, the current one) and are left
// alone by edits of layers, which would otherwise repaint them on every edit.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { editorWith, rect } from './helpers.mjs';

installDom();
const { PageList } = await import('../../editor/js/view/page-list.js');
const { CommandRegistry } = await import('../../editor/js/command-registry.js');
const { patchLayers } = await import('../../editor/js/model/edits.js');

test('an edit of a layer keeps the same tabs; a rename, a new page and another current page redraw them', () => {
  const editor = editorWith([rect('r1', 0, 0)]);
  const tabs = document.body.appendChild(document.createElement('div'));
  new PageList(tabs, document.createElement('div'), editor, new CommandRegistry());
  const shown = () => [...tabs.children].map((tab) => `${tab.textContent}:${tab.getAttribute('aria-selected')}`);
  const first = tabs.firstElementChild;

  editor.commit(patchLayers(editor.doc, editor.pageId, ['r1'], { x: 40 }));
  assert.equal(tabs.firstElementChild, first, 'a layer edit leaves the tab in place');

  const pageId = editor.pageId;
  editor.commit({ ...editor.doc, pages: editor.doc.pages.map((page) => ({ ...page, name: 'Cover' })) });
  assert.deepEqual(shown(), ['Cover:true']);
  editor.commit({ ...editor.doc, pages: [...editor.doc.pages, { id: 'p2', name: 'Back', nodes: [] }] });
  assert.deepEqual(shown(), ['Cover:true', 'Back:false']);
  editor.setPage('p2');
  assert.deepEqual(shown(), ['Cover:false', 'Back:true']);
  editor.setPage(pageId);
  assert.deepEqual(shown(), ['Cover:true', 'Back:false']);
});
