// The toolbar and the layers' buttons follow the editor: at once on a small
// page; on a large one after the canvas's frame, each in a frame of its own
// (Undo and Redo apart, at once), and not at all when an edit leaves what they
// show as it was.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom, mutations, changesWithin } from './mini-dom.mjs';
import { editorWith, rect } from './helpers.mjs';

installDom();
const { Toolbar } = await import('../../editor/js/view/toolbar.js');
const { LAYER_ACTIONS, sectionActions } = await import('../../editor/js/view/section-actions.js');
const { CommandRegistry } = await import('../../editor/js/command-registry.js');
const { patchLayers } = await import('../../editor/js/model/edits.js');
const { putOffPainted, afterNextPaint, APART_ABOVE } = await import('../../editor/js/marks.js');

function mount(count) {
  const editor = editorWith(Array.from({ length: count }, (_, i) => rect(`r${i}`, (i % 50) * 12, Math.floor(i / 50) * 12)));
  const bar = document.body.appendChild(document.createElement('header'));
  const actions = document.body.appendChild(document.createElement('div'));
  const registry = new CommandRegistry();
  new Toolbar(bar, editor, registry);
  sectionActions(actions, editor, registry, LAYER_ACTIONS);
  const button = (root, label) => root.querySelector(`[aria-label="${label}"]`);
  return {
    editor, bar, actions,
    deleteOff: () => button(bar, 'Delete').disabled,
    undoOff: () => button(bar, 'Undo').disabled,
    deselectOff: () => button(actions, 'Select no layer').disabled,
    title: () => bar.querySelector('.document-title').textContent,
    nudge: () => editor.commit(patchLayers(editor.doc, editor.pageId, ['r1'], (l) => ({ ...l, x: l.x + 1 }))),
  };
}

test('on a small page the toolbar and the layers\' buttons follow a selection and an edit at once', () => {
  const page = mount(3);
  assert.equal(page.deleteOff(), true);
  page.editor.select(['r1']);
  assert.deepEqual([page.deleteOff(), page.deselectOff()], [false, false]);
  page.nudge();
  assert.match(page.title(), /— Edited$/);
});

test('on a large page they follow after the canvas\'s frame, apart, and an edit that changes nothing they show writes nothing', async () => {
  const page = mount(APART_ABOVE + 1);
  page.editor.select(['r1']);
  assert.deepEqual([page.deleteOff(), page.deselectOff()], [true, true], 'nothing changes in the canvas\'s frame');
  await afterNextPaint();
  assert.deepEqual([page.deleteOff(), page.deselectOff()], [false, true], 'the toolbar changes in the next');
  await afterNextPaint();
  assert.deepEqual([page.deleteOff(), page.deselectOff()], [false, false], 'the sidebar\'s buttons in the one after');

  page.nudge();
  assert.equal(page.undoOff(), false, 'Undo follows at once, in the canvas\'s frame');
  assert.doesNotMatch(page.title(), /Edited/, 'the title waits for the next');
  await putOffPainted();
  assert.match(page.title(), /— Edited$/);

  const from = mutations.length;
  page.nudge();
  await putOffPainted();
  assert.equal(changesWithin(page.bar, from) + changesWithin(page.actions, from), 0, 'a second edit rewrites no title, button or toggle');

  page.editor.select([]);
  await putOffPainted();
  assert.deepEqual([page.deleteOff(), page.deselectOff()], [true, true]);
});
