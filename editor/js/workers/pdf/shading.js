// Axial and radial shadings as the gradient paints of a layer. A layer's
// linear gradient runs through its box's centre at an angle, and its radial
// one is a circle about a point of the box, so the shading's colours are
// sampled along that line (or radius) wherever the shading changes; where
// the shading does not extend, the paint is transparent. A radial shading
// whose circles do not share a centre is drawn about its end circle.

import { PdfStream } from './document.js';
import { readColorSpace } from './colors.js';
import { readFunction } from './functions.js';
import { unitHex } from '../../model/color.js';

export const SHADING_LIMITS = { stops: 256 };

const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const round = (v) => Math.round(v * 1e6) / 1e6;

function invert(m) {
  const det = m[0] * m[3] - m[1] * m[2];
  if (!det || !Number.isFinite(det)) return null;
  return [m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det, (m[1] * m[4] - m[0] * m[5]) / det];
}
const apply = (m, [x, y]) => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];

// What a shading dictionary (or a shading stream's) draws: { type, coords,
// domain, extend, colorAt(t) } with colours as RGB, or null for kinds not
// read. `cache` keeps what each shading object read as, so a shading used
// by many shapes is read (and its samples decoded) once.
export async function readShading(doc, value, resources, cache = new Map()) {
  const object = await doc.resolve(value);
  if (!object || typeof object !== 'object') return null;
  if (!cache.has(object)) cache.set(object, await shadingOf(doc, object, resources).catch(() => null));
  return cache.get(object);
}

async function shadingOf(doc, object, resources) {
  const dict = object instanceof PdfStream ? object.dict : object;
  if (!(dict instanceof Map)) return null;
  const type = dict.get('ShadingType');
  if (type !== 2 && type !== 3) return null;
  const coords = await doc.resolve(dict.get('Coords'));
  if (!Array.isArray(coords) || coords.length !== (type === 2 ? 4 : 6) || !coords.every(finite)) return null;
  if (type === 3 && (coords[2] < 0 || coords[5] < 0)) return null;
  const space = await readColorSpace(doc, dict.get('ColorSpace'), resources);
  const fn = await readFunction(doc, dict.get('Function'));
  if (!space || space.pattern || !fn) return null;
  const domainValue = await doc.resolve(dict.get('Domain'));
  const domain = Array.isArray(domainValue) && domainValue.length === 2 && domainValue.every(finite) ? domainValue : [0, 1];
  const extendValue = await doc.resolve(dict.get('Extend'));
  const extend = Array.isArray(extendValue) ? [extendValue[0] === true, extendValue[1] === true] : [false, false];
  return {
    type: type === 2 ? 'linear' : 'radial',
    coords,
    domain,
    extend,
    breaks: fn.breaks().filter((x) => x >= domain[0] && x <= domain[1]),
    colorAt: (t) => space.toRgb(fn.evaluate(t)),
  };
}

// The shading's paint over `box` ({ x, y, width, height } in page space,
// y down), with `matrix` taking the shading's space to that page space;
// null when it cannot be drawn there.
export function shadingPaint(shading, matrix, box) {
  const inverse = invert(matrix);
  const { width: w, height: h } = box;
  if (!inverse || !(w > 0) || !(h > 0)) return null;
  const [d0, d1] = shading.domain;
  // The shading's parameter s (0 to 1 along its axis or between its circles)
  // at model position t of the paint, and the model positions where the
  // function's pieces meet.
  let sAt;
  let tOf;
  let paint;
  if (shading.type === 'linear') {
    const [x0, y0, x1, y1] = shading.coords;
    const ex = x1 - x0, ey = y1 - y0;
    const length2 = ex * ex + ey * ey;
    if (!(length2 > 0)) return null;
    const s = (p) => {
      const [qx, qy] = apply(inverse, p);
      return ((qx - x0) * ex + (qy - y0) * ey) / length2;
    };
    const origin = [box.x, box.y];
    const gx = s([box.x + 1, box.y]) - s(origin);
    const gy = s([box.x, box.y + 1]) - s(origin);
    if (!(Math.abs(gx) + Math.abs(gy) > 0)) return null;
    const theta = Math.atan2(gy / h, gx / w);
    const dx = (Math.cos(theta) * w) / 2, dy = (Math.sin(theta) * h) / 2;
    const s1 = s([box.x + w / 2 - dx, box.y + h / 2 - dy]);
    const s2 = s([box.x + w / 2 + dx, box.y + h / 2 + dy]);
    if (!(Math.abs(s2 - s1) > 1e-12)) return null;
    sAt = (t) => s1 + t * (s2 - s1);
    tOf = (sv) => (sv - s1) / (s2 - s1);
    paint = { type: 'linear', angle: round((theta * 180) / Math.PI) };
  } else {
    const [, , r0, x1, y1, r1] = shading.coords;
    const scale = Math.sqrt(Math.abs(matrix[0] * matrix[3] - matrix[1] * matrix[2]));
    const [cx, cy] = apply(matrix, [x1, y1]);
    const a = r0 * scale, b = r1 * scale;
    const radius = Math.max(a, b);
    if (!(radius > 0) || !(Math.abs(b - a) > 1e-9) || !(scale > 0)) return null;
    sAt = (t) => (t * radius - a) / (b - a);
    tOf = (sv) => (a + sv * (b - a)) / radius;
    paint = { type: 'radial', cx: round((cx - box.x) / w), cy: round((cy - box.y) / h), radius: round(radius / Math.max(w, h)) };
  }
  const colourAt = (sv) => {
    if (sv < 0 && !shading.extend[0]) return null;
    if (sv > 1 && !shading.extend[1]) return null;
    const clamped = Math.min(1, Math.max(0, sv));
    return shading.colorAt(d0 + clamped * (d1 - d0));
  };
  const positions = new Set([0, 1, tOf(0), tOf(1)]);
  for (const x of shading.breaks) positions.add(tOf(d1 === d0 ? 0 : (x - d0) / (d1 - d0)));
  const sorted = [...positions].filter((t) => Number.isFinite(t) && t >= 0 && t <= 1).sort((p, q) => p - q);
  const picked = sorted.length > SHADING_LIMITS.stops - 4 ? thin(sorted, SHADING_LIMITS.stops - 4) : sorted;
  const stops = [];
  const push = (t, rgb) => {
    const stop = rgb ? { position: round(t), color: unitHex(rgb), opacity: 1 } : { position: round(t), color: '#000000', opacity: 0 };
    const last = stops.at(-1);
    // A stop that repeats the one just before it adds nothing.
    if (last && stop.position - last.position < 1e-4 && stop.color === last.color && stop.opacity === last.opacity) return;
    stops.push(stop);
  };
  for (const t of picked) {
    const sv = sAt(t);
    const here = colourAt(sv);
    // At a shading's unextended end the paint turns transparent in a step.
    const epsilon = 1e-9 * Math.sign(tOf(1) - tOf(0) || 1);
    const before = t > 0 ? colourAt(sAt(t - Math.abs(epsilon))) : here;
    const after = t < 1 ? colourAt(sAt(t + Math.abs(epsilon))) : here;
    if (!before !== !after) {
      push(t, before);
      push(t, after);
    } else {
      push(t, here ?? before);
    }
  }
  if (stops.length < 2) stops.push({ ...stops[0], position: 1 });
  paint.stops = stops;
  return paint;
}

function thin(list, count) {
  return Array.from({ length: count }, (_, i) => list[Math.round((i * (list.length - 1)) / (count - 1))]);
}

// The shading a pattern fills with: { shading, matrix } in the pattern's own
// space, { tiling: true } for tiling patterns, or null.
export async function readPattern(doc, value, resources, cache) {
  const object = await doc.resolve(value);
  const dict = object instanceof PdfStream ? object.dict : object;
  if (!(dict instanceof Map)) return null;
  if (dict.get('PatternType') === 1) return { tiling: true };
  if (dict.get('PatternType') !== 2) return null;
  const m = await doc.resolve(dict.get('Matrix'));
  const matrix = Array.isArray(m) && m.length === 6 && m.every(finite) ? m : [1, 0, 0, 1, 0, 0];
  return { shading: await readShading(doc, dict.get('Shading'), resources, cache), matrix };
}
