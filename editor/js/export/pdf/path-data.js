// SVG path data ("d") as PDF path operators: lines and cubic curves, with
// quadratic curves raised to cubics and arcs split into quarter curves. Data
// that stops making sense ends the path there, and data that does not start
// with a move draws nothing, as in a browser.

import { num } from './file.js';

const COMMAND = /[MmLlHhVvCcSsQqTtAaZz]/;
const NUMBER = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;
const ARGS = { m: 2, l: 2, h: 1, v: 1, c: 6, s: 4, q: 4, t: 2, a: 7, z: 0 };
// The canvas reads path numbers as single-precision floats: a number beyond
// their range is an error there, which ends the path before its segment.
const FLOAT_MAX = 3.4028234663852886e38;

// [command, numbers] pairs, or as far as the data reads.
function* segments(d) {
  let at = 0;
  const skip = () => { while (at < d.length && /[\s,]/.test(d[at])) at += 1; };
  let command = null;
  for (;;) {
    skip();
    if (at >= d.length) return;
    if (COMMAND.test(d[at])) {
      // Path data starts with a move.
      if (command === null && d[at] !== 'M' && d[at] !== 'm') return;
      command = d[at];
      at += 1;
    } else if (command === null || command === 'z' || command === 'Z') {
      return;
    }
    const count = ARGS[command.toLowerCase()];
    const values = [];
    for (let i = 0; i < count; i += 1) {
      skip();
      // Arc flags are single digits and may run together with what follows.
      if (command.toLowerCase() === 'a' && (i === 3 || i === 4)) {
        if (d[at] !== '0' && d[at] !== '1') return;
        values.push(Number(d[at]));
        at += 1;
        continue;
      }
      const m = NUMBER.exec(d.slice(at, at + 64));
      if (!m) return;
      const value = Number(m[0]);
      if (!(Math.abs(value) <= FLOAT_MAX)) return;
      values.push(value);
      at += m[0].length;
    }
    yield [command, values];
    // Further pairs after a move are lines.
    if (command === 'm') command = 'l';
    if (command === 'M') command = 'L';
    if (count === 0) command = null;
  }
}

// The cubic curves of an arc from (x1, y1) to (x2, y2), as SVG defines arcs:
// none when the ends meet, a line when a radius is zero or so far out of
// scale with the ends that the ellipse cannot be worked out.
export function arcCurves(x1, y1, rxIn, ryIn, angle, large, sweep, x2, y2) {
  if (x1 === x2 && y1 === y2) return [];
  const line = [[x1, y1, x2, y2, x2, y2]];
  let rx = Math.abs(rxIn);
  let ry = Math.abs(ryIn);
  if (rx === 0 || ry === 0) return line;
  const phi = (angle * Math.PI) / 180;
  const cos = Math.cos(phi);
  const sin = Math.sin(phi);
  const dx = (x1 - x2) / 2;
  const dy = (y1 - y2) / 2;
  const px = cos * dx + sin * dy;
  const py = -sin * dx + cos * dy;
  // The canvas works arcs out in floats: ends so far apart that their
  // squares overflow make a line there.
  if (px * px > FLOAT_MAX || py * py > FLOAT_MAX) return line;
  const scale = (px * px) / (rx * rx) + (py * py) / (ry * ry);
  if (scale > 1) {
    rx *= Math.sqrt(scale);
    ry *= Math.sqrt(scale);
  }
  const num2 = rx * rx * ry * ry - rx * rx * py * py - ry * ry * px * px;
  const root = Math.sqrt(Math.max(0, num2 / (rx * rx * py * py + ry * ry * px * px))) * (large === sweep ? -1 : 1);
  const cxp = (root * rx * py) / ry;
  const cyp = (-root * ry * px) / rx;
  const cx = cos * cxp - sin * cyp + (x1 + x2) / 2;
  const cy = sin * cxp + cos * cyp + (y1 + y2) / 2;
  const angleOf = (ux, uy) => Math.atan2(uy, ux);
  const start = angleOf((px - cxp) / rx, (py - cyp) / ry);
  let delta = angleOf((-px - cxp) / rx, (-py - cyp) / ry) - start;
  if (sweep && delta < 0) delta += 2 * Math.PI;
  if (!sweep && delta > 0) delta -= 2 * Math.PI;
  if (![rx, ry, cx, cy, delta].every(Number.isFinite)) return line;
  const parts = Math.max(1, Math.ceil(Math.abs(delta) / (Math.PI / 2) - 1e-9));
  const step = delta / parts;
  const k = (4 / 3) * Math.tan(step / 4);
  const point = (t) => [cx + rx * Math.cos(t) * cos - ry * Math.sin(t) * sin, cy + rx * Math.cos(t) * sin + ry * Math.sin(t) * cos];
  const tangent = (t) => [-rx * Math.sin(t) * cos - ry * Math.cos(t) * sin, -rx * Math.sin(t) * sin + ry * Math.cos(t) * cos];
  const curves = [];
  for (let i = 0; i < parts; i += 1) {
    const a = start + i * step;
    const b = a + step;
    const [ax, ay] = point(a);
    const [bx, by] = point(b);
    const [tax, tay] = tangent(a);
    const [tbx, tby] = tangent(b);
    curves.push([ax + k * tax, ay + k * tay, bx - k * tbx, by - k * tby, bx, by]);
  }
  if (!curves.every((c) => c.every(Number.isFinite))) return line;
  const last = curves[curves.length - 1];
  last[4] = x2;
  last[5] = y2;
  return curves;
}

// PDF operators for the path data, or '' when it draws nothing.
export function pathOps(d) {
  if (typeof d !== 'string') return '';
  const ops = [];
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  // The last control point, for the smooth forms.
  let cubic = null;
  let quad = null;
  let open = false;
  const curve = (c1x, c1y, c2x, c2y, ex, ey) => ops.push(`${num(c1x)} ${num(c1y)} ${num(c2x)} ${num(c2y)} ${num(ex)} ${num(ey)} c`);
  const quadTo = (qx, qy, ex, ey) => {
    curve(x + (2 / 3) * (qx - x), y + (2 / 3) * (qy - y), ex + (2 / 3) * (qx - ex), ey + (2 / 3) * (qy - ey), ex, ey);
  };
  for (const [command, v] of segments(d)) {
    const rel = command === command.toLowerCase();
    const ox = rel ? x : 0;
    const oy = rel ? y : 0;
    const kind = command.toLowerCase();
    if (kind !== 'm' && kind !== 'z' && !open) {
      ops.push(`${num(x)} ${num(y)} m`);
      open = true;
    }
    let nextCubic = null;
    let nextQuad = null;
    switch (kind) {
      case 'm':
        x = ox + v[0]; y = oy + v[1]; startX = x; startY = y;
        ops.push(`${num(x)} ${num(y)} m`);
        open = true;
        break;
      case 'l': x = ox + v[0]; y = oy + v[1]; ops.push(`${num(x)} ${num(y)} l`); break;
      case 'h': x = (rel ? x : 0) + v[0]; ops.push(`${num(x)} ${num(y)} l`); break;
      case 'v': y = (rel ? y : 0) + v[0]; ops.push(`${num(x)} ${num(y)} l`); break;
      case 'c':
        curve(ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
        nextCubic = [ox + v[2], oy + v[3]];
        x = ox + v[4]; y = oy + v[5];
        break;
      case 's': {
        const [c1x, c1y] = cubic ? [2 * x - cubic[0], 2 * y - cubic[1]] : [x, y];
        curve(c1x, c1y, ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        nextCubic = [ox + v[0], oy + v[1]];
        x = ox + v[2]; y = oy + v[3];
        break;
      }
      case 'q':
        quadTo(ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        nextQuad = [ox + v[0], oy + v[1]];
        x = ox + v[2]; y = oy + v[3];
        break;
      case 't': {
        const q = quad ? [2 * x - quad[0], 2 * y - quad[1]] : [x, y];
        quadTo(q[0], q[1], ox + v[0], oy + v[1]);
        nextQuad = q;
        x = ox + v[0]; y = oy + v[1];
        break;
      }
      case 'a':
        for (const c of arcCurves(x, y, v[0], v[1], v[2], v[3], v[4], ox + v[5], oy + v[6])) curve(...c);
        x = ox + v[5]; y = oy + v[6];
        break;
      default:
        if (open) ops.push('h');
        open = false;
        x = startX; y = startY;
    }
    cubic = nextCubic;
    quad = nextQuad;
  }
  return ops.length > 0 ? ops.join('\n') : '';
}
