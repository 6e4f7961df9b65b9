import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom, mutations, changesWithin } from './mini-dom.mjs';
import { pageProject } from '../../bench/page-project.mjs';
import { counterIds } from '../../editor/js/model/ids.js';
import { Editor } from '../../editor/js/model/editor.js';
import { patchLayers, moveLayers, removeLayers, addLayers } from '../../editor/js/model/edits.js';

installDom();
const { CanvasView } = await import('../../editor/js/view/canvas.js');
const { LayerList } = await import('../../editor/js/view/layer-list.js');
const { DrawnLayers } = await import('../../editor/js/view/drawn-layers.js');
const { editorCommands, insertLayer, nudge } = await import('../../editor/js/actions/editor-commands.js');

// A page as the editor shows it: canvas and layer list over a generated model.
function mount(layers) {
  const doc = pageProject({ layers, seed: 7 });
  const editor = new Editor(doc, { ids: counterIds(1) });
  editor.setViewport(1200, 800);
  const canvasArea = document.createElement('main');
  const section = document.createElement('section');
  const list = document.createElement('ul');
  section.append(list);
  document.body.append(canvasArea, section);
  const canvas = new CanvasView(canvasArea, editor);
  const layerList = new LayerList(list, editor);
  const content = canvasArea.querySelector('.canvas-content');
  return { editor, list, content, canvas, layerList, commands: editorCommands(editor) };
}

// The drawing a fresh redraw gives for the editor's page.
function freshDrawing(editor) {
  const root = document.createElementNS('http://www.w3.org/2000/svg', 'g');
  new DrawnLayers(root).redraw(editor.page.nodes, { outlines: editor.prefs.has('outlines') });
  return drawing(root);
}

// The layers' groups in order, whichever plain groups hold the top-level ones.
function drawing(content) {
  return content.children.map((bucket) => bucket.innerHTML).join('');
}

function freshRows(editor) {
  const list = document.createElement('ul');
  document.createElement('section').append(list);
  new LayerList(list, editor);
  return list.innerHTML;
}

const frameOf = (editor) => editor.page.nodes.find((l) => l.type === 'frame');
const EDITS = [
  ['insert a rectangle', (p) => insertLayer(p.editor, 'rectangle')],
  ['move the selection', (p) => nudge(p.editor, 10, 0)],
  ['recolour the selection', (p) => p.editor.commit(patchLayers(p.editor.doc, p.editor.pageId, p.editor.selection, { fill: '#123456' }))],
  ['undo', (p) => p.editor.undo()],
  ['redo', (p) => p.editor.redo()],
  ['select another layer', (p) => p.editor.select([p.editor.page.nodes[3].id])],
  ['move a frame with its children', (p) => p.editor.commit(moveLayers(p.editor.doc, p.editor.pageId, [frameOf(p.editor).id], 5, 7))],
  ['shift a frame alone', (p) => p.editor.commit(patchLayers(p.editor.doc, p.editor.pageId, [frameOf(p.editor).id], (l) => ({ ...l, x: l.x + 3 })))],
  ['hide a frame', (p) => p.editor.commit(patchLayers(p.editor.doc, p.editor.pageId, [frameOf(p.editor).id], { visible: false }))],
  ['show it again', (p) => p.editor.undo()],
  ['delete a layer low in the stack', (p) => p.editor.commit(removeLayers(p.editor.doc, p.editor.pageId, [p.editor.page.nodes[1].id]))],
  ['undo the delete', (p) => p.editor.undo()],
];

test('an edit touches the same few rows and canvas nodes on a 2,000 and a 20,000-layer page, and leaves what a redraw would draw', () => {
  const counts = new Map();
  for (const layers of [2000, 20000]) {
    const page = mount(layers);
    for (const [name, edit] of EDITS) {
      const from = mutations.length;
      edit(page);
      const touched = { rows: changesWithin(page.list, from), canvas: changesWithin(page.content, from) };
      if (layers === 2000) {
        counts.set(name, touched);
        // Checked once: the same comparison on 20,000 layers says nothing more.
        assert.equal(drawing(page.content), freshDrawing(page.editor), `${name}: the canvas matches a redraw`);
        assert.equal(page.list.innerHTML, freshRows(page.editor), `${name}: the rows match a fresh list`);
      } else {
        assert.deepEqual(touched, counts.get(name), `${name}: the same changes whatever the page's size`);
      }
      if (process.env.SHOW) console.log(layers, name, touched);
      assert.ok(touched.rows <= 12 && touched.canvas <= 40, `${name}: ${JSON.stringify(touched)}`);
    }
  }
});

test('the layer list holds the rows near the visible band, whatever the page size', () => {
  const page = mount(20000);
  const rows = page.list.querySelectorAll('.layer-row');
  assert.ok(rows.length > 20 && rows.length < 120, `${rows.length} rows`);
  assert.equal(page.list.style.height, `${20000 * 24}px`, 'the list keeps the full height for the scroll bar');
  // Renaming a layer far down the list brings its row in.
  const far = page.editor.page.nodes[10];
  assert.equal(page.layerList.rowOf(far.id), null);
  assert.equal(page.layerList.rename(far.id), true);
  const input = page.list.querySelector('.layer-rename');
  assert.ok(input && page.layerList.rowOf(far.id).contains(input));
  input.value = 'Renamed far';
  input.dispatchEvent({ type: 'keydown', key: 'Enter' });
  assert.equal(page.editor.page.nodes[10].name, 'Renamed far');
  assert.equal(page.layerList.rowOf(far.id).querySelector('.layer-name').textContent, 'Renamed far');
});

test('a reorder or a change of page redraws, and the drawing still matches', () => {
  const page = mount(300);
  const { editor } = page;
  editor.select([editor.page.nodes[0].id]);
  for (const id of ['bring-to-front', 'send-to-back']) {
    if (!page.commands[id]) continue;
    page.commands[id]();
    assert.equal(drawing(page.content), freshDrawing(editor), id);
    assert.equal(page.list.innerHTML, freshRows(editor), id);
  }
  const copy = { ...editor.page.nodes[5], id: 'copy-1', parentId: editor.page.nodes[0].id };
  editor.commit(addLayers(editor.doc, editor.pageId, [copy]));
  assert.equal(drawing(page.content), freshDrawing(editor), 'a layer added under a parent');
  const marked = { id: 'q"<&>', type: 'text', x: 1, y: 2, width: 90, height: 20, text: 'a < b & "c" \'d\'', fill: '#000' };
  editor.commit(addLayers(editor.doc, editor.pageId, [marked]));
  assert.equal(drawing(page.content), freshDrawing(editor), 'markup characters in ids and text');
  editor.setPref('outlines', true);
  assert.equal(drawing(page.content), freshDrawing(editor), 'outline mode');
});
