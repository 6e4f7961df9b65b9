// Drawing with the canvas's tools: tool keys, drags that draw frames and
// rectangles, the text tool's placeholder, frames taking in what is drawn or
// dropped inside them, and an Option-drag copy undone in one step.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom, type } from './dom.mjs';
import { editorWith } from './helpers.mjs';

installDom();
const { CanvasView } = await import('../../editor/js/view/canvas.js');
const { bindKeyboard } = await import('../../editor/js/view/keyboard.js');
const { CommandRegistry } = await import('../../editor/js/command-registry.js');
const { editorCommands } = await import('../../editor/js/actions/editor-commands.js');
const { placeInFrames } = await import('../../editor/js/model/tools.js');

function canvasPage() {
  installDom();
  globalThis.ResizeObserver ??= class { observe() {} disconnect() {} };
  const editor = editorWith([]);
  const registry = new CommandRegistry().registerAll(editorCommands(editor));
  const area = document.createElement('main');
  document.body.append(area);
  new CanvasView(area, editor);
  bindKeyboard({ editor, registry, desktop: { available: false }, ui: { notify() {} } });
  const svg = area.querySelector('#zorla-design-canvas');
  // jsdom has no pointer capture.
  svg.setPointerCapture = () => {};
  svg.hasPointerCapture = () => false;
  // Events at page points: the camera maps them to the client area.
  const at = ([x, y]) => ({ clientX: x * editor.camera.zoom + editor.camera.panX, clientY: y * editor.camera.zoom + editor.camera.panY });
  const send = (type, point, init) => {
    const target = type === 'pointerdown' ? document.elementFromPoint?.(0, 0) ?? svg : svg;
    target.dispatchEvent(new window.MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...at(point), ...init }));
  };
  const drag = (from, to, init = {}, target = svg) => {
    target.dispatchEvent(new window.MouseEvent('pointerdown', { bubbles: true, cancelable: true, button: 0, ...at(from), ...init }));
    for (const f of [0.2, 0.4, 0.6, 0.8, 1]) send('pointermove', [from[0] + (to[0] - from[0]) * f, from[1] + (to[1] - from[1]) * f], init);
    send('pointerup', to, init);
  };
  const nodes = (kind) => editor.page.nodes.filter((l) => l.type === kind);
  const drawnNode = (id) => area.querySelector(`[data-node-id="${id}"]`);
  return { editor, svg, drag, nodes, drawnNode };
}

test('tools draw with real drags, take in what lands in a frame, and an Option-drag copy undoes in one step', () => {
  const { editor, svg, drag, nodes, drawnNode } = canvasPage();
  svg.focus();
  type('f');
  assert.equal(editor.tool, 'frame');
  drag([0, 0], [300, 350]);
  const [frame] = nodes('frame');
  assert.deepEqual([frame.x, frame.y, frame.width, frame.height], [0, 0, 300, 350]);
  assert.equal(editor.tool, 'select', 'the pointer selects again after a drawing');

  type('r');
  drag([50, 50], [150, 130]);
  const [rect1] = nodes('rectangle');
  assert.equal(rect1.parentId, frame.id, 'a rectangle drawn inside the frame is its child');

  type('t');
  drag([50, 210], [50, 210]);
  const field = document.activeElement;
  assert.equal(field.getAttribute('aria-label'), 'Edit text');
  assert.deepEqual([field.value, field.selectionStart, field.selectionEnd], ['Text', 0, 4], 'the placeholder is selected');
  type('Hello');
  document.activeElement.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  assert.equal(document.querySelector('[aria-label="Edit text"]'), null);
  assert.deepEqual(nodes('text').map((l) => [l.text, l.parentId]), [['Hello', frame.id]]);

  type('r');
  drag([360, 50], [440, 130]);
  const rect2 = nodes('rectangle')[1];
  assert.equal(rect2.parentId, undefined, 'drawn beside the frame it stays on the page');
  drag([400, 90], [220, 270], {}, drawnNode(rect2.id));
  assert.equal(nodes('rectangle').find((l) => l.id === rect2.id).parentId, frame.id, 'dragged in, it joins the frame');

  drag([100, 90], [210, 90], { altKey: true }, drawnNode(rect1.id));
  const rects = nodes('rectangle');
  assert.equal(rects.length, 3);
  assert.ok(rects.every((l) => l.parentId === frame.id));
  assert.deepEqual([rects.find((l) => l.id === rect1.id).x, rects[2].x], [50, 160], 'the original stays, the copy moves');
  editor.undo();
  assert.equal(nodes('rectangle').length, 2, 'one Undo takes the copy away');
  drag([400, 90].map((v, i) => (i ? 270 : 220)), [600, 270], {}, drawnNode(rect2.id));
  assert.equal(nodes('rectangle').find((l) => l.id === rect2.id).parentId, undefined, 'dragged out, it leaves the frame');
});

test('a frame takes in only layers whose centre it holds, the topmost frame first, and never itself', () => {
  const frame = (id, x, extra = {}) => ({ id, type: 'frame', name: id, x, y: 0, width: 100, height: 100, ...extra });
  const rect = (id, x, extra = {}) => ({ id, type: 'rectangle', name: id, x, y: 10, width: 20, height: 20, ...extra });
  const nodes = [frame('a', 0), frame('b', 60), frame('c', 20, { width: 20 }), rect('edge', 80), rect('out', 300, { parentId: 'a' }),
    rect('grouped', 10, { parentId: 'g' }), { id: 'g', type: 'group', x: 0, y: 0, width: 1, height: 1 }];
  const doc = { id: 'd', pages: [{ id: 'p', nodes }] };
  const placed = new Map(placeInFrames(doc, 'p', nodes.map((l) => l.id)).pages[0].nodes.map((l) => [l.id, l.parentId]));
  assert.equal(placed.get('edge'), 'b', 'over two frames, the upper one');
  assert.equal(placed.get('out'), undefined, 'out of every frame, back on the page');
  assert.equal(placed.get('grouped'), 'g', 'a layer in a group stays there');
  assert.equal(placed.get('c'), 'a', 'a frame whose centre is in another goes into it');
  assert.deepEqual([placed.get('a'), placed.get('b')], [undefined, undefined]);
  // Two frames over each other's centres: the second cannot go into the first once the first is inside it.
  const crossed = [frame('p1', 0), frame('p2', 50)];
  const both = new Map(placeInFrames({ id: 'd', pages: [{ id: 'p', nodes: crossed }] }, 'p', ['p1', 'p2']).pages[0].nodes.map((l) => [l.id, l.parentId]));
  assert.deepEqual([both.get('p1'), both.get('p2')], ['p2', undefined]);
});
