// Clicks on the layer list's rows, as a user or a page script makes them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { editorWith, rect } from './helpers.mjs';

installDom();
const { LayerList } = await import('../../editor/js/view/layer-list.js');

test('a click on a row, or its name, selects its layer; Shift adds or takes away; the toggles do not select', () => {
  const editor = editorWith([rect('a', 0, 0), rect('b', 20, 0), rect('c', 40, 0)]);
  const list = document.createElement('ul');
  document.body.append(list);
  new LayerList(list, editor);
  const row = (id) => list.querySelector(`[data-layer-id="${id}"]`);
  const shiftClick = (el) => el.dispatchEvent(new window.MouseEvent('click', { bubbles: true, shiftKey: true }));

  row('b').click();
  assert.deepEqual(editor.selection, ['b'], 'the row element itself');
  row('a').querySelector('.layer-name').click();
  assert.deepEqual(editor.selection, ['a'], 'its name button');
  shiftClick(row('c'));
  assert.deepEqual(editor.selection, ['a', 'c']);
  shiftClick(row('a').querySelector('.layer-name'));
  assert.deepEqual(editor.selection, ['c'], 'once, not twice, for a click on the name');
  row('b').querySelector('[aria-label="Hide b"]').click();
  assert.deepEqual(editor.selection, ['c'], 'hiding a layer leaves the selection');
  assert.equal(editor.page.nodes.find((l) => l.id === 'b').visible, false);
  list.remove();
});
