// PDF colour spaces read as far as drawing them in sRGB needs: the device
// spaces, ICC-based ones by their component count, calibrated ones as their
// device cousins, Lab, indexed palettes, and separations through their tint
// functions. Each becomes { components, toRgb(values) } with components
// and results from 0 to 1; `palette` is set for indexed spaces.

import { Name, PdfString, nameOf } from './objects.js';
import { PdfStream } from './document.js';
import { readFunction } from './functions.js';

const MAX_DEPTH = 4;
const clamp01 = (v) => Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));

const GRAY = { components: 1, toRgb: (v) => [clamp01(v[0]), clamp01(v[0]), clamp01(v[0])] };
const RGB = { components: 3, toRgb: (v) => [clamp01(v[0]), clamp01(v[1]), clamp01(v[2])] };
const CMYK = {
  components: 4,
  toRgb: (v) => [0, 1, 2].map((i) => 1 - Math.min(1, clamp01(v[i]) + clamp01(v[3]))),
};
export const DEVICE = { DeviceGray: GRAY, DeviceRGB: RGB, DeviceCMYK: CMYK, G: GRAY, RGB, CMYK, CalGray: GRAY, CalRGB: RGB };
const BY_COUNT = { 1: GRAY, 3: RGB, 4: CMYK };

// CIE Lab (D50 white, as PDF's default) to sRGB.
function labSpace(dict) {
  const range = Array.isArray(dict?.get('Range')) && dict.get('Range').length === 4 ? dict.get('Range') : [-100, 100, -100, 100];
  const curve = (c) => (c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055);
  const f = (t) => (t > 6 / 29 ? t ** 3 : 3 * (6 / 29) ** 2 * (t - 4 / 29));
  return {
    components: 3,
    toRgb: ([l = 0, a = 0, b = 0]) => {
      const L = Math.min(100, Math.max(0, l));
      const A = Math.min(range[1], Math.max(range[0], a));
      const B = Math.min(range[3], Math.max(range[2], b));
      const fy = (L + 16) / 116;
      const [x, y, z] = [0.9642 * f(fy + A / 500), f(fy), 0.8249 * f(fy - B / 200)];
      // D50 XYZ to linear sRGB (Bradford-adapted).
      const r = 3.1339 * x - 1.6169 * y - 0.4907 * z;
      const g = -0.9788 * x + 1.9161 * y + 0.0335 * z;
      const bl = 0.0719 * x - 0.229 * y + 1.4052 * z;
      return [r, g, bl].map((c) => clamp01(curve(clamp01(c))));
    },
  };
}

function bytesOf(value) {
  if (value instanceof PdfString) return value.bytes;
  return null;
}

// The colour space `value` names (a name, an array or a name in the
// resources' /ColorSpace), or null when it cannot be drawn.
export async function readColorSpace(doc, value, resources, depth = 0) {
  if (depth > MAX_DEPTH) return null;
  let object = await doc.resolve(value);
  if (object instanceof Name) {
    if (DEVICE[object.name]) return DEVICE[object.name];
    if (object.name === 'Pattern') return { components: 0, pattern: true, toRgb: () => [0, 0, 0] };
    const group = await doc.resolve(resources instanceof Map ? resources.get('ColorSpace') : null);
    object = group instanceof Map ? await doc.resolve(group.get(object.name)) : null;
    if (object instanceof Name) return DEVICE[object.name] ?? null;
  }
  if (!Array.isArray(object) || !object.length) return null;
  const family = nameOf(object[0]);
  switch (family) {
    case 'DeviceGray': case 'DeviceRGB': case 'DeviceCMYK': case 'CalGray': case 'CalRGB':
      return DEVICE[family];
    case 'ICCBased': {
      const stream = await doc.resolve(object[1]);
      if (!(stream instanceof PdfStream)) return null;
      const n = stream.dict.get('N');
      const alternate = stream.dict.get('Alternate');
      if (alternate !== undefined) {
        const space = await readColorSpace(doc, alternate, resources, depth + 1);
        if (space && space.components === n) return space;
      }
      return BY_COUNT[n] ?? null;
    }
    case 'Lab':
      return labSpace(await doc.resolve(object[1]));
    case 'Indexed': case 'I': {
      const base = await readColorSpace(doc, object[1], resources, depth + 1);
      const hival = await doc.resolve(object[2]);
      let lookup = await doc.resolve(object[3]);
      if (!base || base.palette || !Number.isInteger(hival) || hival < 0 || hival > 255) return null;
      if (lookup instanceof PdfStream) lookup = await doc.decode(lookup).catch(() => null);
      else lookup = bytesOf(lookup);
      if (!lookup || lookup.length < base.components) return null;
      const palette = [];
      for (let i = 0; i <= hival; i += 1) {
        const at = i * base.components;
        const values = Array.from({ length: base.components }, (_, k) => (lookup[at + k] ?? 0) / 255);
        palette.push(base.toRgb(values));
      }
      return {
        components: 1,
        palette,
        toRgb: ([index = 0]) => palette[Math.min(hival, Math.max(0, Math.round(index)))],
      };
    }
    case 'Separation': case 'DeviceN': {
      const names = family === 'Separation' ? [object[1]] : await doc.resolve(object[1]);
      const alternate = await readColorSpace(doc, object[2], resources, depth + 1);
      const tint = await readFunction(doc, object[3]);
      const count = Array.isArray(names) ? names.length : 0;
      if (!count || count > 32) return null;
      if (!alternate || alternate.palette || !tint || count !== 1) {
        // Without a usable tint transform, a tint is drawn as that much ink.
        return { components: count, toRgb: (v) => GRAY.toRgb([1 - clamp01(Math.max(...v.slice(0, count), 0))]) };
      }
      return { components: 1, toRgb: (v) => alternate.toRgb(tint.evaluate(v[0] ?? 0)) };
    }
    case 'Pattern':
      return { components: 0, pattern: true, toRgb: () => [0, 0, 0] };
    default:
      return null;
  }
}
