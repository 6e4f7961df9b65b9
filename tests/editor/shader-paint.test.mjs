// Mesh shader fills: the mesh keeps each corner colour at its own corner
// whatever the bend, the GPU picture becomes the layer's fill pattern on the
// canvas and in exports, a lost context falls back to the paint's colour and
// a restored one draws the very same picture again.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { editorWith } from './helpers.mjs';
import { meshGeometry, meshShaderOf } from '../../editor/js/paint/shader-mesh.js';
import { ShaderPainter } from '../../editor/js/paint/shader-painter.js';
import { usePaintRasters } from '../../editor/js/model/shapes.js';
import { layersSvg } from '../../editor/js/export/svg.js';

// The fake context's events are node's own: jsdom's Event replaces the global one.
const NodeEvent = Event;
installDom();
const { CanvasView } = await import('../../editor/js/view/canvas.js');

function shaderPaint(params = {}, shader = {}) {
  return {
    id: 'shader-paint', type: 'shader', visible: true, opacity: 1, color: '#ff8a5b',
    shader: {
      shaderId: 'zorla.mesh', version: 1, time: 0, animate: false, seed: 1,
      params: { topLeft: '#ff0000', topRight: '#00ff00', bottomLeft: '#0000ff', bottomRight: '#ffffff', bend: 0, speed: 0.4, ...params },
      ...shader,
    },
  };
}

function shaded(id, paint = shaderPaint()) {
  return { id, type: 'rectangle', name: id, x: 20, y: 30, width: 120, height: 80, paints: [paint] };
}

// The colour of the vertex at clip position (x, y), or undefined.
function colourAt(mesh, x, y) {
  for (let i = 0; i < mesh.count; i += 1) {
    if (mesh.positions[i * 2] === x && mesh.positions[i * 2 + 1] === y) return [...mesh.colors.slice(i * 3, i * 3 + 3)];
  }
  return undefined;
}

test('each corner colour stays at its own corner and the border stays put, whatever bend, seed and time', () => {
  for (const [bend, seed, time] of [[0, 1, 0], [1.5, 7, 3.25], [-2, -4, 100]]) {
    const shader = meshShaderOf(shaded('r', shaderPaint({ bend }, { seed, time })));
    const mesh = meshGeometry(shader, time);
    assert.deepEqual(colourAt(mesh, -1, 1), [1, 0, 0], 'top left');
    assert.deepEqual(colourAt(mesh, 1, 1), [0, 1, 0], 'top right');
    assert.deepEqual(colourAt(mesh, -1, -1), [0, 0, 1], 'bottom left');
    assert.deepEqual(colourAt(mesh, 1, -1), [1, 1, 1], 'bottom right');
    for (let i = 0; i < mesh.count * 2; i += 1) assert.ok(Math.abs(mesh.positions[i]) <= 1 + 1e-6, 'inside the box');
  }
  // A bent mesh moves its inner vertices, and time moves them on.
  const bent = meshShaderOf(shaded('r', shaderPaint({ bend: 1 })));
  assert.notDeepEqual(meshGeometry(bent, 0).positions, meshGeometry({ ...bent, bend: 0 }, 0).positions);
  assert.notDeepEqual(meshGeometry(bent, 0).positions, meshGeometry(bent, 1).positions);
  assert.deepEqual(meshGeometry(bent, 0.5).positions, meshGeometry(bent, 0.5).positions);
});

test('only a visible mesh shader paint with four colour corners is drawn as a shader', () => {
  const cases = [
    [shaderPaint(), true],
    [{ ...shaderPaint(), visible: false }, false],
    [{ ...shaderPaint(), shader: { ...shaderPaint().shader, shaderId: 'zorla.noise' } }, false],
    [shaderPaint({ topRight: 'green' }), false],
    [shaderPaint({ bottomLeft: undefined }), false],
    [{ type: 'solid', color: '#ff0000' }, false],
  ];
  for (const [paint, drawn] of cases) assert.equal(meshShaderOf(shaded('r', paint)) !== null, drawn, JSON.stringify(paint));
  assert.equal(meshShaderOf(shaded('r', shaderPaint({ bend: 40 }))).bend, 2, 'bend is clamped');
});

// A WebGL context whose pictures are made from what was drawn into it, and
// which can be lost and restored as the context-loss extension does.
function fakeGpu() {
  const contexts = [];
  class FakeCanvas extends EventTarget {
    width = 300;
    height = 150;
    gl = null;
    getContext(type) {
      if (type !== 'webgl') return null;
      if (!this.gl) {
        this.gl = fakeGl(this);
        contexts.push(this.gl);
      }
      return this.gl;
    }
    toDataURL() {
      return `data:image/png;base64,${Buffer.from(JSON.stringify([this.width, this.height, this.gl.drawn])).toString('base64')}`;
    }
  }
  function fakeGl(canvas) {
    let lost = false;
    const buffers = [];
    let bound = null;
    const gl = {
      VERTEX_SHADER: 1, FRAGMENT_SHADER: 2, ARRAY_BUFFER: 3, STATIC_DRAW: 4, FLOAT: 5, TRIANGLES: 6, COLOR_BUFFER_BIT: 7, COMPILE_STATUS: 8, LINK_STATUS: 9,
      drawn: null,
      isContextLost: () => lost,
      createShader: () => ({}), shaderSource() {}, compileShader() {}, getShaderParameter: () => true, getShaderInfoLog: () => '',
      createProgram: () => ({}), attachShader() {}, linkProgram() {}, getProgramParameter: () => true, useProgram() {},
      createBuffer: () => ({ data: null }), getAttribLocation: (name) => (name === 'position' ? 0 : 1),
      bindBuffer(target, buffer) { bound = buffer; },
      bufferData(target, data) { bound.data = [...data]; buffers.push(bound); },
      enableVertexAttribArray() {}, vertexAttribPointer() {}, viewport() {}, clearColor() {}, clear() {},
      drawArrays(mode, first, count) {
        if (!lost) gl.drawn = [count, ...buffers.slice(-2).map((b) => b.data.reduce((sum, v, i) => sum + v * (i + 1), 0))];
      },
      lose() {
        lost = true;
        const event = new NodeEvent('webglcontextlost', { cancelable: true });
        setTimeout(() => {
          canvas.dispatchEvent(event);
          gl.prevented = event.defaultPrevented;
        }, 0);
      },
      restore() {
        lost = false;
        setTimeout(() => canvas.dispatchEvent(new NodeEvent('webglcontextrestored')), 0);
      },
    };
    return gl;
  }
  return { document: { createElement: () => new FakeCanvas() }, contexts };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 5));

function shaderCanvas(nodes) {
  installDom();
  globalThis.ResizeObserver ??= class { observe() {} disconnect() {} };
  const gpu = fakeGpu();
  const painter = new ShaderPainter({ document: gpu.document });
  usePaintRasters(painter);
  const editor = editorWith(nodes);
  const area = document.createElement('main');
  document.body.append(area);
  new CanvasView(area, editor, { rasters: painter });
  const href = (id) => area.querySelector(`#zorla-design-canvas pattern[id^="fill-${id}"] image`)?.getAttribute('href') ?? null;
  const fill = (id) => area.querySelector(`[data-node-id="${id}"] rect, rect[data-node-id="${id}"]`)?.getAttribute('fill');
  return { gpu, painter, editor, href, fill };
}

test('a lost context shows the paint colour and a restored one draws the same picture again', async (t) => {
  t.after(() => usePaintRasters(null));
  const { gpu, href, fill } = shaderCanvas([shaded('a'), shaded('b', shaderPaint({ bend: 1 }))]);
  assert.equal(gpu.contexts.length, 1, 'one context for every shader layer');
  const before = { a: href('a'), b: href('b') };
  assert.match(before.a, /^data:image\/png;base64,/);
  assert.notEqual(before.a, before.b, 'each layer its own picture');
  assert.equal(fill('a'), 'url(#fill-a)');

  gpu.contexts[0].lose();
  await settle();
  assert.equal(gpu.contexts[0].prevented, true, 'the loss is taken so the context can come back');
  assert.equal(href('a'), null);
  assert.equal(fill('a'), '#ff8a5b', 'the paint\u2019s own colour meanwhile');

  gpu.contexts[0].restore();
  await settle();
  assert.deepEqual({ a: href('a'), b: href('b') }, before);
  assert.equal(gpu.contexts.length, 1);
});

test('an export carries the same fill pattern as the canvas', (t) => {
  t.after(() => usePaintRasters(null));
  const { editor, href } = shaderCanvas([shaded('a', shaderPaint({ bend: 0.5 }))]);
  const svg = layersSvg(editor.page, ['a']).text;
  assert.ok(svg.includes(`<pattern id="fill-a" patternUnits="userSpaceOnUse" x="0" y="0" width="120" height="80"><image href="${href('a')}"`), svg.slice(0, 400));
  assert.ok(svg.includes('fill="url(#fill-a)"'));
});

test('an animated shader moves on frame by frame while a still one keeps its picture', async (t) => {
  let now = 0;
  const gpu = fakeGpu();
  const painter = new ShaderPainter({ document: gpu.document, clock: () => now });
  t.after(() => painter.dispose());
  const still = shaded('s', shaderPaint({ bend: 1 }));
  const moving = shaded('m', shaderPaint({ bend: 1 }, { animate: true }));
  const first = { s: painter.rasterOf(still, 120, 80), m: painter.rasterOf(moving, 120, 80) };
  const noticed = [];
  painter.subscribe((ids) => noticed.push(...ids));
  now = 250;
  await new Promise((resolve) => setTimeout(resolve, 150));
  assert.deepEqual(noticed, ['m'], 'only the animated layer is drawn again');
  assert.equal(painter.rasterOf(still, 120, 80), first.s);
  assert.notEqual(painter.rasterOf(moving, 120, 80), first.m);
});

test('Mesh Shader Fill gives the selection a shader fill and takes it away, and the inspector edits its corners and bend', async () => {
  installDom();
  const { Inspector } = await import('../../editor/js/view/inspector.js');
  const { CommandRegistry } = await import('../../editor/js/command-registry.js');
  const { editorCommands } = await import('../../editor/js/actions/editor-commands.js');
  const editor = editorWith([{ id: 'card', type: 'rectangle', name: 'Card', x: 0, y: 0, width: 120, height: 80, fill: '#ff0000' }]);
  const registry = new CommandRegistry().registerAll(editorCommands(editor));
  const panel = document.createElement('aside');
  document.body.append(panel);
  new Inspector(panel, editor, registry);
  const input = (label) => panel.querySelector(`[aria-label="${label}"]`);
  const card = () => editor.page.nodes[0];

  editor.select(['card']);
  assert.equal(input('Shader top left'), null);
  await registry.run('shader-fill');
  const shader = meshShaderOf(card());
  assert.ok(shader, 'a mesh shader fill');
  assert.deepEqual(shader.corners[0], [1, 0, 0], 'starting from the layer\u2019s own colour');
  assert.equal(card().paints[0].color, '#ff0000', 'which also shows while there is no GPU');

  input('Shader bottom right').value = '#00ff00';
  input('Shader bottom right').dispatchEvent(new window.Event('input'));
  input('Shader bend').value = '7';
  input('Shader bend').dispatchEvent(new window.Event('input'));
  assert.deepEqual(meshShaderOf(card()).corners[3], [0, 1, 0]);
  assert.equal(meshShaderOf(card()).bend, 2, 'bend kept within its range');

  await registry.run('shader-fill');
  assert.equal(card().paints, undefined, 'taken away again');
  assert.equal(input('Shader top left'), null, 'and its fields with it');
  editor.undo();
  assert.deepEqual(meshShaderOf(card()).corners[3], [0, 1, 0], 'one undo brings it back as it was');
});
