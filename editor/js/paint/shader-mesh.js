// The "zorla.mesh" shader as data: a grid of vertices over the layer's box,
// each coloured by blending the four corner colours, the inner ones pushed
// about by "bend" so the colours swirl. The grid's edges never move, so the
// picture always fills its box and each corner keeps its own colour. The GPU
// only fills the triangles; everything that decides the picture is here.

import { opaqueHex, rgbOf } from '../model/color.js';

const CORNERS = ['topLeft', 'topRight', 'bottomLeft', 'bottomRight'];
// How far the bend may carry a vertex, as a share of the box, at bend 1.
const SWIRL = 0.15;
const GOLDEN = 0.6180339887;

// [r, g, b] in 0..1 of an opaque hex colour, or null: the mesh has no
// transparency of its own.
export function hexRgb(value) {
  return opaqueHex(value) && rgbOf(value);
}

function finite(value, fallback, low, high) {
  const number = typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  return Math.min(high, Math.max(low, number));
}

// The layer's first visible paint when it is a mesh shader paint, or null.
function meshPaintOf(layer) {
  const paints = Array.isArray(layer?.paints) ? layer.paints : [];
  const paint = paints.find((p) => p && typeof p === 'object' && p.visible !== false);
  if (!paint || paint.type !== 'shader') return null;
  const shader = paint.shader;
  return shader && typeof shader === 'object' && shader.shaderId === 'zorla.mesh' ? paint : null;
}

// The parameters of the layer's mesh shader as the document holds them.
export function meshParamsOf(layer) {
  const params = meshPaintOf(layer)?.shader.params;
  return params && typeof params === 'object' ? params : {};
}

// The shader of a layer's first visible paint, checked and clamped, or null
// when that paint is no mesh shader this page can draw.
export function meshShaderOf(layer) {
  const paint = meshPaintOf(layer);
  if (!paint) return null;
  const shader = paint.shader;
  const params = shader.params && typeof shader.params === 'object' ? shader.params : {};
  const corners = CORNERS.map((name) => hexRgb(params[name]));
  if (corners.some((c) => c === null)) return null;
  return {
    corners,
    bend: finite(params.bend, 0, -2, 2),
    speed: finite(params.speed, 0, -10, 10),
    time: finite(shader.time, 0, -1e6, 1e6),
    seed: finite(shader.seed, 0, -1e6, 1e6),
    animate: shader.animate === true,
    opacity: finite(paint.opacity, 1, 0, 1),
  };
}

// A mesh shader paint that starts from `colour` at the top left (and shows
// it wherever the shader cannot be drawn).
export function meshPaint(colour) {
  const start = hexRgb(colour) ? colour : '#4c6ef5';
  return {
    id: 'mesh-shader',
    type: 'shader',
    visible: true,
    opacity: 1,
    color: start,
    shader: {
      shaderId: 'zorla.mesh',
      version: 1,
      params: { topLeft: start, topRight: '#f59f00', bottomLeft: '#12b886', bottomRight: '#ffffff', bend: 0.5, speed: 0.4 },
      time: 0,
      animate: false,
      seed: 1,
    },
  };
}

// The layer with one parameter of its mesh shader changed, or unchanged
// when it has none.
export function withMeshParam(layer, name, value) {
  const target = meshPaintOf(layer);
  if (!target || meshParamsOf(layer)[name] === value) return layer;
  const paints = layer.paints.map((paint) => (paint === target
    ? { ...paint, shader: { ...paint.shader, params: { ...meshParamsOf(layer), [name]: value } } }
    : paint));
  return { ...layer, paints };
}

// What decides the picture of `shader` at `time`: equal keys, equal pixels.
export function meshKey(shader, time, width, height) {
  return JSON.stringify([shader.corners, shader.bend, shader.speed, shader.seed, time, width, height]);
}

function blend(corners, u, v) {
  const [tl, tr, bl, br] = corners;
  return [0, 1, 2].map((i) => (tl[i] * (1 - u) + tr[i] * u) * (1 - v) + (bl[i] * (1 - u) + br[i] * u) * v);
}

// Two triangles per cell of a `cells` × `cells` grid: positions in clip
// space (x right, y up, so the top row is y = 1) and a colour per vertex.
export function meshGeometry(shader, time, cells = 32) {
  const phase = shader.seed * GOLDEN + time * shader.speed;
  const point = (i, j) => {
    const u = i / cells;
    const v = j / cells;
    // Zero on every edge: the border stays where it is.
    const lift = Math.sin(Math.PI * u) * Math.sin(Math.PI * v) * shader.bend * SWIRL;
    const x = u + lift * Math.sin(2 * Math.PI * (v + phase));
    const y = v + lift * Math.cos(2 * Math.PI * (u + phase));
    return { x: x * 2 - 1, y: 1 - y * 2, color: blend(shader.corners, u, v) };
  };
  const grid = [];
  for (let j = 0; j <= cells; j += 1) for (let i = 0; i <= cells; i += 1) grid.push(point(i, j));
  const count = cells * cells * 6;
  const positions = new Float32Array(count * 2);
  const colors = new Float32Array(count * 3);
  let at = 0;
  const put = (p) => {
    positions.set([p.x, p.y], at * 2);
    colors.set(p.color, at * 3);
    at += 1;
  };
  for (let j = 0; j < cells; j += 1) {
    for (let i = 0; i < cells; i += 1) {
      const a = grid[j * (cells + 1) + i];
      const b = grid[j * (cells + 1) + i + 1];
      const c = grid[(j + 1) * (cells + 1) + i];
      const d = grid[(j + 1) * (cells + 1) + i + 1];
      [a, b, c, b, d, c].forEach(put);
    }
  }
  return { positions, colors, count };
}
