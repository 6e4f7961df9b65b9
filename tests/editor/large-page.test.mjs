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
const { putOffPainted } = await import('../../editor/js/marks.js');

// A page as the editor shows it, all drawn: canvas and layer list over a generated model.
async function mount(layers, { drawn = true } = {}) {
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
  if (drawn) await canvas.whenDrawn();
  return { editor, list, content, canvas, layerList, commands: editorCommands(editor) };
}

// The drawing a fresh redraw gives for the editor's page.
function freshDrawing({ editor, canvas }) {
  const root = document.createElementNS('http://www.w3.org/2000/svg', 'g');
  new DrawnLayers(root).redraw(editor.page.nodes, { outlines: editor.prefs.has('outlines'), view: canvas.view });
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
  ['clip a frame\'s children', (p) => p.editor.commit(patchLayers(p.editor.doc, p.editor.pageId, [frameOf(p.editor).id], { clip: true }))],
  ['fill a frame with a gradient', (p) => p.editor.commit(patchLayers(p.editor.doc, p.editor.pageId, [frameOf(p.editor).id], {
    paints: [{ type: 'linear', stops: [{ position: 0, color: '#000000' }, { position: 1, color: '#ffffff' }] }],
  }))],
  ['stop clipping', (p) => p.editor.commit(patchLayers(p.editor.doc, p.editor.pageId, [frameOf(p.editor).id], { clip: false }))],
  ['delete a layer low in the stack', (p) => p.editor.commit(removeLayers(p.editor.doc, p.editor.pageId, [p.editor.page.nodes[1].id]))],
  ['undo the delete', (p) => p.editor.undo()],
];

test('an edit touches the same few rows and canvas nodes on a 2,000 and a 20,000-layer page, and leaves what a redraw would draw', async () => {
  const counts = new Map();
  for (const layers of [2000, 20000]) {
    const page = await mount(layers);
    for (const [name, edit] of EDITS) {
      const from = mutations.length;
      edit(page);
      // Rows joining or leaving a page this large are drawn in a frame of their own.
      await putOffPainted();
      const touched = { rows: changesWithin(page.list, from), canvas: changesWithin(page.content, from) };
      if (layers === 2000) {
        counts.set(name, touched);
        // Checked once: the same comparison on 20,000 layers says nothing more.
        assert.equal(drawing(page.content), freshDrawing(page), `${name}: the canvas matches a redraw`);
        assert.equal(page.list.innerHTML, freshRows(page.editor), `${name}: the rows match a fresh list`);
      } else {
        assert.deepEqual(touched, counts.get(name), `${name}: the same changes whatever the page's size`);
      }
      if (process.env.SHOW) console.log(layers, name, touched);
      assert.ok(touched.rows <= 12 && touched.canvas <= 40, `${name}: ${JSON.stringify(touched)}`);
    }
  }
});

test('the layer list holds the rows near the visible band, whatever the page size', async () => {
  const page = await mount(20000);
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

test('a reorder or a change of page redraws, and the drawing still matches', async () => {
  const page = await mount(300);
  const { editor } = page;
  editor.select([editor.page.nodes[0].id]);
  for (const id of ['bring-to-front', 'send-to-back']) {
    if (!page.commands[id]) continue;
    page.commands[id]();
    assert.equal(drawing(page.content), freshDrawing(page), id);
    assert.equal(page.list.innerHTML, freshRows(editor), id);
  }
  const copy = { ...editor.page.nodes[5], id: 'copy-1', parentId: editor.page.nodes[0].id };
  editor.commit(addLayers(editor.doc, editor.pageId, [copy]));
  assert.equal(drawing(page.content), freshDrawing(page), 'a layer added under a parent');
  // A plain shape's drawing sits inside its layer's group, before and after a layer is put under it.
  const leaf = editor.page.nodes.find((l) => l.type === 'rectangle' && !editor.page.nodes.some((c) => c.parentId === l.id));
  const group = () => page.canvas.element.querySelector(`[data-node-id="${leaf.id}"]`);
  const shape = () => group().children[0];
  assert.deepEqual([group().tagName.toLowerCase(), shape().tagName.toLowerCase()], ['g', 'rect']);
  editor.commit(addLayers(editor.doc, editor.pageId, [{ ...editor.page.nodes[5], id: 'under-leaf', parentId: leaf.id }]));
  assert.deepEqual([group().tagName.toLowerCase(), shape().tagName.toLowerCase()], ['g', 'rect']);
  assert.equal(group().children[1].getAttribute('data-node-id'), 'under-leaf');
  assert.equal(drawing(page.content), freshDrawing(page), 'a layer added under a plain shape');
  const marked = { id: 'q"<&>', type: 'text', x: 1, y: 2, width: 90, height: 20, text: 'a < b & "c" \'d\'', fill: '#000' };
  editor.commit(addLayers(editor.doc, editor.pageId, [marked]));
  assert.equal(drawing(page.content), freshDrawing(page), 'markup characters in ids and text');
  editor.setPref('outlines', true);
  assert.equal(drawing(page.content), freshDrawing(page), 'outline mode');
});

test('text too small to read, or far from the view, is drawn as bars that keep its words, and follows the camera once it rests', async () => {
  const page = await mount(2000);
  const { editor, canvas, content } = page;
  const texts = editor.page.nodes.filter((l) => l.type === 'text' && typeof l.parentId !== 'string');
  const shown = (layer) => canvas.view && content.querySelector(`[data-node-id="${layer.id}"]`);
  // A text layer's drawing: the layer's own node, or its group's first child.
  const barsOf = (layer) => [shown(layer), shown(layer).firstChild].some((node) => node?.getAttribute?.('class') === 'greeked-text');
  // Fitted, the 2,000-layer page is small on screen: its text sizes straddle the legible limit.
  const { zoom } = editor.camera;
  const small = texts.find((l) => l.fontSize * zoom < 4);
  const large = texts.find((l) => l.fontSize * zoom >= 4);
  assert.ok(small && large, 'the page has text on both sides of the limit');
  assert.equal(barsOf(small), true);
  assert.equal(barsOf(large), false);
  const words = shown(small).textContent;
  assert.ok(words.length > 0 && small.text.split(/\s+/).every((w) => words.includes(w)), 'the words stay in the document');

  // Zoomed in on the small text: it is drawn in full, text out of the view becomes bars.
  const from = mutations.length;
  editor.setCamera({ zoom: 8 / small.fontSize, panX: -small.x * (8 / small.fontSize), panY: -small.y * (8 / small.fontSize) });
  assert.equal(barsOf(small), true, 'nothing changes while the camera moves');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(barsOf(small), false);
  const far = texts.find((l) => Math.abs(l.x - small.x) > 4000 || Math.abs(l.y - small.y) > 4000) ?? texts.find((l) => l !== small && barsOf(l));
  assert.equal(barsOf(far), true, 'text far outside the view is bars');
  assert.equal(drawing(content), freshDrawing(page), 'the levelled drawing matches a redraw for the view');
  const touched = changesWithin(content, from);
  assert.ok(touched > 0 && touched <= texts.length * 2, `only text layers change (${touched} changes for ${texts.length} texts)`);
});

test('a chain of layers deeper than a drawing goes is drawn to the same depth after an edit as after a redraw', async () => {
  const page = await mount(10);
  const { editor } = page;
  const chain = Array.from({ length: 140 }, (_, i) => ({
    id: `deep-${i}`, type: 'rectangle', name: `Deep ${i}`, x: i, y: i, width: 10, height: 10, fill: '#336699',
    ...(i > 0 ? { parentId: `deep-${i - 1}` } : {}),
  }));
  editor.commit(addLayers(editor.doc, editor.pageId, chain));
  assert.equal(drawing(page.content), freshDrawing(page), 'the chain added');
  for (const i of [120, 128, 129, 135]) {
    editor.commit(patchLayers(editor.doc, editor.pageId, [`deep-${i}`], { fill: '#aa0000' }));
    assert.equal(drawing(page.content), freshDrawing(page), `layer ${i} of the chain recoloured`);
  }
  assert.equal(page.canvas.element.querySelector('[data-node-id="deep-129"]'), null);
});

test('above 2,000 drawn layers a moving camera moves the painted drawing onto the camera, and the drawing follows once the camera rests', async () => {
  const { cameraTransform, panBy, zoomAt } = await import('../../editor/js/model/camera.js');
  // The screen point of page point (x, y): the camera group's transform, then the canvas's own.
  const screenOf = (svg, group, x, y) => {
    const [, gx, gy, gk] = /translate\(([-\d.e]+) ([-\d.e]+)\) scale\(([-\d.e]+)\)/.exec(group.getAttribute('transform')).map(Number);
    const css = /translate\(([-\d.e]+)px, ([-\d.e]+)px\) scale\(([-\d.e]+)\)/.exec(svg.style.transform);
    const [, tx, ty, k] = css ? css.map(Number) : [0, 0, 0, 1];
    return [tx + k * (gx + gk * x), ty + k * (gy + gk * y)];
  };
  for (const layers of [2000, 20000]) {
    const { editor, canvas, content } = await mount(layers);
    const svg = canvas.element;
    const group = content.parentElement;
    const painted = group.getAttribute('transform');
    editor.setCamera(panBy(editor.camera, 30, -12));
    editor.setCamera(zoomAt(editor.camera, 1.3, 200, 150));
    const composited = layers > 2000;
    assert.equal(group.getAttribute('transform') === painted, composited, `${layers}: the drawing keeps its painting only when large`);
    assert.equal(svg.style.transform !== '', composited, `${layers}: the canvas layer moves only when large`);
    const { zoom, panX, panY } = editor.camera;
    for (const [x, y] of [[0, 0], [1500, -700], [-40, 9000]]) {
      const [sx, sy] = screenOf(svg, group, x, y);
      assert.ok(Math.abs(sx - (panX + zoom * x)) < 1e-6 && Math.abs(sy - (panY + zoom * y)) < 1e-6, `${layers}: page point ${x},${y} shows where the camera puts it`);
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
    assert.equal(group.getAttribute('transform'), cameraTransform(editor.camera), `${layers}: at rest the drawing is painted at the camera`);
    assert.equal(svg.style.transform, '', `${layers}: at rest the canvas layer is back in place`);
    if (composited) {
      // A project shown while the layer is moved is painted where the camera is, at once.
      editor.setCamera(panBy(editor.camera, 5, 5));
      editor.load(pageProject({ layers: 30, seed: 3 }));
      assert.equal(svg.style.transform, '');
      assert.equal(group.getAttribute('transform'), cameraTransform(editor.camera));
    }
  }

  // The engine's box of a moved canvas moves with it; a wheel zoom during the
  // move still turns about the page point under the pointer.
  const { editor, canvas } = await mount(20000);
  const svg = canvas.element;
  svg.getBoundingClientRect = () => {
    const [tx, ty, k] = (/translate\(([-\d.e]+)px, ([-\d.e]+)px\) scale\(([-\d.e]+)\)/.exec(svg.style.transform) ?? [0, 0, 0, 1]).slice(1).map(Number);
    return { left: 100 + tx, top: 50 + ty, width: 1200 * k, height: 800 * k };
  };
  editor.setCamera(panBy(editor.camera, 40, 30));
  const under = () => [(500 - 100 - editor.camera.panX) / editor.camera.zoom, (400 - 50 - editor.camera.panY) / editor.camera.zoom];
  const [x, y] = under();
  const zoom = editor.camera.zoom;
  svg.dispatchEvent({ type: 'wheel', ctrlKey: true, deltaY: -94, deltaMode: 0, clientX: 500, clientY: 400, preventDefault() {} });
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.ok(editor.camera.zoom > zoom, 'the wheel zoomed in');
  const [x2, y2] = under();
  // Within a hundredth of a screen pixel: the camera keeps its pans to a thousandth.
  const off = Math.hypot(x2 - x, y2 - y) * editor.camera.zoom;
  assert.ok(off < 0.01, `the point under the pointer stays (${x},${y} then ${x2},${y2})`);
});

test('a view opened on a large page draws it by slices as an opening does: part of it at first, then all of it', async () => {
  const page = await mount(6000, { drawn: false });
  const drawnNow = () => page.content.querySelectorAll('[data-node-id]').length;
  assert.ok(drawnNow() < 6000, `${drawnNow()} layers drawn before the first slice is painted`);
  assert.equal(await page.canvas.whenDrawn(), true);
  assert.equal(drawing(page.content), freshDrawing(page), 'all of it, as a one-shot redraw draws it');
});

test('a large drawing goes in by slices, the view\'s layers first, yields between them, and ends as a one-shot redraw would draw it', async () => {
  const page = await mount(6000);
  const { editor, canvas } = page;
  const svgGroup = () => document.createElementNS('http://www.w3.org/2000/svg', 'g');
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
  const shown = { x: 0, y: 0, width: 1500, height: 1000 };
  const tops = editor.page.nodes.filter((layer) => typeof layer.parentId !== 'string');

  const root = svgGroup();
  const layers = new DrawnLayers(root);
  // The top-level layers on the page at each yield: the buckets' children.
  const onPage = () => root.children.flatMap((bucket) => bucket.children.map((node) => node.getAttribute('data-node-id')));
  const byId = new Map(tops.map((layer) => [layer.id, layer]));
  const counts = [];
  let first = null;
  const finished = await layers.redrawInSlices(editor.page.nodes, { view: canvas.view, shown }, {
    sliceMs: 1, joinMs: 0,
    next: async () => {
      const ids = onPage();
      counts.push(ids.length);
      if (!first && ids.length > 0) first = ids.map((id) => byId.get(id));
    },
  });
  assert.equal(finished, true);
  assert.ok(counts.length > 10, `it yields between slices (${counts.length} times)`);
  assert.ok(counts.every((n, i) => i === 0 || n >= counts[i - 1]), 'what the page holds only grows');
  assert.ok(first && first.length < tops.length, 'layers join the page before all are built');
  assert.equal(drawing(root), freshDrawing(page), 'the finished drawing is a one-shot redraw\'s');

  // Rows of squares stacked in reading order: the view on the last rows gets them first.
  const grid = Array.from({ length: 3000 }, (_, i) => ({ id: `sq${i}`, type: 'rectangle', name: `Square ${i}`, x: (i % 60) * 30, y: Math.floor(i / 60) * 30, width: 20, height: 20, fill: '#336699' }));
  const bottom = { x: 0, y: 1200, width: 1800, height: 300 };
  const gridRoot = svgGroup();
  let firstGrid = null;
  await new DrawnLayers(gridRoot).redrawInSlices(grid, { shown: bottom }, {
    sliceMs: 1, joinMs: 0,
    next: async () => { firstGrid ??= gridRoot.querySelector('[data-node-id]') && gridRoot.querySelectorAll('[data-node-id]').map((n) => n.getAttribute('data-node-id')); },
  });
  // Squares go in by buckets of 256 in stacking order; the view's rows are in the last three.
  const shownBuckets = (id) => Number(id.slice(2)) >= 9 * 256;
  assert.ok(firstGrid.length < grid.length && firstGrid.every(shownBuckets), 'the first squares in are from the buckets the view shows');
  const oneShot = svgGroup();
  new DrawnLayers(oneShot).redraw(grid);
  assert.equal(drawing(gridRoot), drawing(oneShot), 'and the stacking order is the page\'s');

  // An edit meanwhile puts in what is left first, then makes its change.
  const editedRoot = svgGroup();
  const target = new DrawnLayers(editedRoot);
  const pending = target.redrawInSlices(editor.page.nodes, { view: canvas.view }, { sliceMs: 1, joinMs: 0, next: tick });
  await tick();
  const moved = editor.page.nodes[10];
  editor.commit(patchLayers(editor.doc, editor.pageId, [moved.id], { x: moved.x + 40 }));
  target.update(editor.page.nodes, new Set([moved.id]));
  assert.equal(drawing(editedRoot), freshDrawing(page), 'after the edit the drawing is a redraw\'s');
  assert.equal(await pending, true, 'the drawing was finished');

  // Another drawing replaces one still going in.
  const replacedRoot = svgGroup();
  const replaced = new DrawnLayers(replacedRoot);
  const overtaken = replaced.redrawInSlices(editor.page.nodes, { view: canvas.view }, { sliceMs: 1, joinMs: 0, next: tick });
  replaced.redraw(editor.page.nodes, { view: canvas.view });
  assert.equal(await overtaken, false);
  await tick();
  assert.equal(drawing(replacedRoot), freshDrawing(page));
});
