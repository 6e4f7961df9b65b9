import test from 'node:test';
import assert from 'node:assert/strict';
import { CommandRegistry } from '../../editor/js/command-registry.js';
import { editorCommands, nudge } from '../../editor/js/actions/editor-commands.js';
import { cameraTransform } from '../../editor/js/model/camera.js';
import { editorWith, rect } from './helpers.mjs';

function setup(nodes) {
  const editor = editorWith(nodes);
  const registry = new CommandRegistry().registerAll(editorCommands(editor));
  const ids = () => editor.page.nodes.map((l) => l.id);
  return { editor, run: (id) => registry.run(id), ids };
}

test('"page" adds a page after the current one and makes the document dirty', async () => {
  const { editor, run } = setup();
  const before = editor.revision;
  assert.equal(await run('page'), true);
  assert.equal(editor.doc.pages.length, 2);
  assert.equal(editor.page.name, 'Page 2');
  assert.equal(editor.dirty, true);
  assert.ok(editor.revision > before);
  await run('undo');
  assert.equal(editor.doc.pages.length, 1);
  assert.equal(editor.dirty, false);
  assert.equal(editor.pageId, editor.doc.pages[0].id, 'the page shown falls back when its page is undone');
});

test('selection commands act on the selection and do nothing without one', async () => {
  const { editor, run, ids } = setup([rect('a', 0, 0), rect('b', 20, 0, { visible: false }), rect('c', 40, 0, { locked: true }),
    rect('d', 60, 0), rect('child', 65, 5, { parentId: 'd' })]);
  await run('select-all');
  assert.deepEqual(editor.selection, ['a', 'd'], 'hidden, locked and child layers are not picked');
  for (const id of ['delete', 'duplicate', 'hide', 'flip-x', 'rotate-left', 'front', 'left']) {
    const fresh = setup([rect('a', 0, 0)]);
    assert.equal(await fresh.run(id), false, `${id} without a selection`);
    assert.equal(fresh.editor.dirty, false, `${id} without a selection`);
  }
  editor.select(['d']);
  await run('delete');
  assert.deepEqual(ids(), ['a', 'b', 'c'], 'deleting a layer deletes what hangs under it');
  assert.deepEqual(editor.selection, []);
});

test('duplicate copies children with their parent and selects the copies', async () => {
  const { editor, run } = setup([rect('d', 60, 0), rect('child', 65, 5, { parentId: 'd' })]);
  editor.select(['d']);
  await run('duplicate');
  const nodes = editor.page.nodes;
  assert.equal(nodes.length, 4);
  const [copy, copiedChild] = nodes.slice(2);
  assert.deepEqual(editor.selection, [copy.id]);
  assert.equal(copiedChild.parentId, copy.id);
  assert.deepEqual([copy.x, copy.y, copiedChild.x, copiedChild.y], [76, 16, 81, 21]);
});

test('stacking, alignment, flips and rotation', async () => {
  const { editor, run, ids } = setup([rect('a', 0, 0), rect('b', 30, 5), rect('c', 60, 50)]);
  editor.select(['a']);
  await run('forward');
  assert.deepEqual(ids(), ['b', 'a', 'c']);
  await run('front');
  assert.deepEqual(ids(), ['b', 'c', 'a']);
  await run('back');
  assert.deepEqual(ids(), ['a', 'b', 'c']);
  editor.select(['a', 'b', 'c']);
  await run('right');
  assert.deepEqual(editor.page.nodes.map((l) => l.x), [60, 60, 60]);
  await run('middle');
  assert.deepEqual(editor.page.nodes.map((l) => l.y), [25, 25, 25]);
  editor.select(['a']);
  await run('rotate-right');
  await run('rotate-180');
  assert.equal(editor.page.nodes[0].rotation, -90);
  await run('flip-y');
  assert.equal(editor.page.nodes[0].flipY, true);
  await run('flip-y');
  assert.equal('flipY' in editor.page.nodes[0], false);
});

test('camera commands move the camera and step through its history without touching the document', async () => {
  const { editor, run } = setup([rect('a', 100, 100)]);
  const initial = cameraTransform(editor.camera);
  const revision = editor.revision;
  await run('zoom-in');
  const zoomed = cameraTransform(editor.camera);
  assert.notEqual(zoomed, initial);
  assert.match(zoomed, /scale\(1\.25\)/);
  assert.equal(await run('previous-viewport'), true);
  assert.equal(cameraTransform(editor.camera), initial);
  assert.equal(await run('next-viewport'), true);
  assert.equal(cameraTransform(editor.camera), zoomed);
  assert.equal(await run('next-viewport'), false, 'nothing further forward');
  editor.select(['a']);
  await run('find-selection');
  assert.equal(cameraTransform(editor.camera), 'translate(368.75 268.75) scale(1.25)');
  assert.equal(editor.revision, revision);
  assert.equal(editor.dirty, false);
});

test('view toggles are reported as checked and never dirty the document', async () => {
  const { editor, run } = setup();
  await run('grid');
  await run('outlines');
  await run('grid');
  assert.deepEqual(editor.documentState().menu.checked, ['outlines']);
  assert.equal(editor.dirty, false);
});

test('nudging moves the selection with its children; an unknown command resolves false', async () => {
  const { editor, run } = setup([rect('d', 60, 0), rect('child', 65, 5, { parentId: 'd' })]);
  editor.select(['d']);
  nudge(editor, 10, -1);
  assert.deepEqual(editor.page.nodes.map((l) => [l.x, l.y]), [[70, -1], [75, 4]]);
  assert.equal(await run('no-such-command'), false);
});

test('the document state carries what the window validates', () => {
  const { editor } = setup([rect('a', 0, 0)]);
  editor.select(['a']);
  editor.setEditing(true);
  editor.setDialog(true);
  const state = editor.documentState();
  assert.deepEqual(Object.keys(state), ['id', 'name', 'revision', 'dirty', 'menu', 'placeholder']);
  assert.ok(Number.isInteger(state.revision) && state.revision >= 0);
  assert.deepEqual(state.menu, { undo: false, redo: false, selection: true, editing: true, dialog: true, checked: [] });
  assert.equal(state.placeholder, false);
});

test('commands that change nothing are not recorded as edits', async () => {
  const { editor, run } = setup([rect('a', 0, 0), rect('b', 30, 5)]);
  editor.select(['b']);
  for (const id of ['front', 'forward', 'left']) {
    assert.equal(await run(id), false, id);
  }
  assert.equal(editor.dirty, false);
  assert.equal(editor.canUndo, false);
});

test('"group" gathers the selection under one new group layer in one undo step, "ungroup" dissolves it', async () => {
  const { editor, run } = setup([rect('a', 0, 0), rect('b', 100, 50), rect('child', 105, 55, { parentId: 'b' }), rect('c', 300, 0)]);
  editor.select(['a', 'b']);
  assert.equal(await run('group'), true);
  const group = editor.page.nodes.find((l) => l.type === 'group');
  assert.ok(group, 'a group layer exists');
  assert.deepEqual(editor.selection, [group.id]);
  assert.deepEqual(editor.page.nodes.map((l) => l.id), ['a', 'b', group.id, 'child', 'c'], 'in the place of the front-most');
  assert.equal(editor.page.nodes.find((l) => l.id === 'a').parentId, group.id);
  assert.equal(editor.page.nodes.find((l) => l.id === 'b').parentId, group.id);
  assert.equal(editor.page.nodes.find((l) => l.id === 'child').parentId, 'b', 'a layer under a grouped one stays there');
  assert.equal(editor.page.nodes.find((l) => l.id === 'c').parentId, undefined);
  assert.deepEqual([group.x, group.y, group.width, group.height], [0, 0, 110, 60]);
  assert.equal(editor.dirty, true);
  await run('undo');
  assert.equal(editor.page.nodes.some((l) => l.type === 'group'), false, 'one undo removes the group');
  assert.equal(editor.dirty, false);
  await run('redo');
  editor.select([editor.page.nodes.find((l) => l.type === 'group').id]);
  assert.equal(await run('ungroup'), true);
  assert.equal(editor.page.nodes.some((l) => l.type === 'group'), false);
  assert.deepEqual(editor.selection, ['a', 'b']);
  assert.equal(editor.page.nodes.find((l) => l.id === 'a').parentId, null);
  editor.select(['c']);
  assert.equal(await run('ungroup'), false, 'no group chosen: nothing to do');
});
