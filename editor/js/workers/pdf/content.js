// A page's content stream played as a drawing: the path and colour
// operators (with the graphics state stack, transforms, form XObjects and
// graphics-state alpha) become filled and stroked shapes in the page's own
// coordinates, y running down from the top of its box. Text and pictures
// are counted, not drawn.

import { Lexer, Op, nameOf, readObject } from './objects.js';
import { PdfStream } from './document.js';

export const CONTENT_LIMITS = {
  operators: 1_000_000,
  // What drawing a form costs of the operator budget beyond its operators.
  formCall: 50,
  shapes: 10_000,
  segments: 50_000,
  stack: 64,
  forms: 8,
  operands: 64,
};

const TEXT_SHOWS = new Set(['Tj', 'TJ', "'", '"']);

const clamp01 = (v) => Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));
const hex = (rgb) => `#${rgb.map((v) => Math.round(clamp01(v) * 255).toString(16).padStart(2, '0')).join('')}`;

// Grey, RGB or CMYK components as RGB; none for anything else.
export function componentsToRgb(values) {
  const v = values.filter((x) => typeof x === 'number');
  if (v.length === 1) return [v[0], v[0], v[0]];
  if (v.length === 3) return v;
  if (v.length === 4) return [1 - Math.min(1, v[0] + v[3]), 1 - Math.min(1, v[1] + v[3]), 1 - Math.min(1, v[2] + v[3])];
  return null;
}

const multiply = (m, n) => [
  m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
  m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
  m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5],
];

const round = (v) => Math.round(v * 1000) / 1000;

function initialState(box) {
  return {
    // Page space to our space: y flipped about the box's top.
    ctm: [1, 0, 0, -1, -box[0], box[3]],
    fill: [0, 0, 0],
    stroke: [0, 0, 0],
    fillAlpha: 1,
    strokeAlpha: 1,
    lineWidth: 1,
  };
}

// Plays `data` (the page's decoded content) and returns
// { shapes, texts, images }.
export async function playContent(doc, data, { box, resources, budget = { operators: CONTENT_LIMITS.operators } }) {
  const result = { shapes: [], texts: 0, images: 0, truncated: false };
  // Forms drawn again and again are decoded once.
  const forms = new Map();
  await play(doc, data, resources, initialState(box), result, { budget, forms }, 0);
  return result;
}

async function play(doc, data, resources, start, result, run, depth) {
  const { budget, forms } = run;
  const lexer = new Lexer(data);
  let state = { ...start };
  const stack = [];
  const operands = [];
  let path = [];
  let segments = 0;
  let current = null;
  let subpathStart = null;

  const point = (x, y) => {
    const m = state.ctm;
    return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
  };
  const numbers = (count) => {
    const list = operands.slice(-count);
    return list.length === count && list.every((v) => typeof v === 'number' && Number.isFinite(v)) ? list : null;
  };
  const add = (command) => {
    if (segments >= CONTENT_LIMITS.segments) {
      result.truncated = true;
      return;
    }
    segments += 1;
    path.push(command);
  };
  const paint = (fill, stroke, evenOdd) => {
    if (path.length && result.shapes.length < CONTENT_LIMITS.shapes) {
      const shape = shapeOf(path, fill ? state : null, stroke ? state : null, evenOdd);
      if (shape) result.shapes.push(shape);
    } else if (path.length) {
      result.truncated = true;
    }
    path = [];
    segments = 0;
    current = null;
  };
  const resource = async (kind, name) => {
    const group = await doc.resolve(resources instanceof Map ? resources.get(kind) : null);
    return group instanceof Map && typeof name === 'string' ? doc.resolve(group.get(name)) : null;
  };

  for (;;) {
    const token = lexer.next();
    if (token === null) break;
    if (!(token instanceof Op) || token.op === 'true' || token.op === 'false' || token.op === 'null') {
      const value = readObject(lexer, token);
      if (operands.length >= CONTENT_LIMITS.operands) operands.shift();
      operands.push(value);
      continue;
    }
    budget.operators -= 1;
    if (budget.operators < 0 || result.shapes.length >= CONTENT_LIMITS.shapes) {
      result.truncated = true;
      break;
    }
    const op = token.op;
    let n;
    switch (op) {
      case 'q':
        if (stack.length < CONTENT_LIMITS.stack) stack.push(state);
        state = { ...state };
        break;
      case 'Q':
        if (stack.length) state = stack.pop();
        break;
      case 'cm':
        if ((n = numbers(6))) state.ctm = multiply(n, state.ctm);
        break;
      case 'w':
        if ((n = numbers(1))) state.lineWidth = Math.abs(n[0]);
        break;
      case 'm':
        if ((n = numbers(2))) {
          current = point(n[0], n[1]);
          subpathStart = current;
          add(['M', ...current]);
        }
        break;
      case 'l':
        if ((n = numbers(2)) && current) {
          current = point(n[0], n[1]);
          add(['L', ...current]);
        }
        break;
      case 'c':
        if ((n = numbers(6)) && current) {
          const a = point(n[0], n[1]), b = point(n[2], n[3]);
          current = point(n[4], n[5]);
          add(['C', ...a, ...b, ...current]);
        }
        break;
      case 'v':
        if ((n = numbers(4)) && current) {
          const a = current, b = point(n[0], n[1]);
          current = point(n[2], n[3]);
          add(['C', ...a, ...b, ...current]);
        }
        break;
      case 'y':
        if ((n = numbers(4)) && current) {
          const a = point(n[0], n[1]);
          current = point(n[2], n[3]);
          add(['C', ...a, ...current, ...current]);
        }
        break;
      case 'h':
        if (current) {
          add(['Z']);
          current = subpathStart;
        }
        break;
      case 're':
        if ((n = numbers(4))) {
          const [x, y, w, h] = n;
          add(['M', ...point(x, y)]);
          add(['L', ...point(x + w, y)]);
          add(['L', ...point(x + w, y + h)]);
          add(['L', ...point(x, y + h)]);
          add(['Z']);
          current = point(x, y);
          subpathStart = current;
        }
        break;
      case 'f': case 'F': paint(true, false, false); break;
      case 'f*': paint(true, false, true); break;
      case 'S': paint(false, true, false); break;
      case 's': add(['Z']); paint(false, true, false); break;
      case 'B': paint(true, true, false); break;
      case 'B*': paint(true, true, true); break;
      case 'b': add(['Z']); paint(true, true, false); break;
      case 'b*': add(['Z']); paint(true, true, true); break;
      case 'n': paint(false, false, false); break;
      case 'g': case 'rg': case 'k': case 'sc': case 'scn': {
        const rgb = componentsToRgb(operands);
        if (rgb) state.fill = rgb;
        break;
      }
      case 'G': case 'RG': case 'K': case 'SC': case 'SCN': {
        const rgb = componentsToRgb(operands);
        if (rgb) state.stroke = rgb;
        break;
      }
      case 'cs': state.fill = [0, 0, 0]; break;
      case 'CS': state.stroke = [0, 0, 0]; break;
      case 'gs': {
        const gs = await resource('ExtGState', nameOf(operands.at(-1)));
        if (gs instanceof Map) {
          if (typeof gs.get('ca') === 'number') state.fillAlpha = clamp01(gs.get('ca'));
          if (typeof gs.get('CA') === 'number') state.strokeAlpha = clamp01(gs.get('CA'));
          if (typeof gs.get('LW') === 'number') state.lineWidth = Math.abs(gs.get('LW'));
        }
        break;
      }
      case 'Do': {
        const object = await resource('XObject', nameOf(operands.at(-1)));
        if (!(object instanceof PdfStream)) break;
        const subtype = nameOf(object.dict.get('Subtype'));
        if (subtype === 'Image') result.images += 1;
        if (subtype !== 'Form' || depth >= CONTENT_LIMITS.forms) break;
        budget.operators -= CONTENT_LIMITS.formCall;
        if (!forms.has(object)) forms.set(object, await doc.decode(object).catch(() => null));
        const content = forms.get(object);
        if (!content) break;
        const matrix = object.dict.get('Matrix');
        const form = { ...state, ctm: Array.isArray(matrix) && matrix.length === 6 && matrix.every(Number.isFinite) ? multiply(matrix, state.ctm) : state.ctm };
        const own = await doc.resolve(object.dict.get('Resources'));
        await play(doc, content, own instanceof Map ? own : resources, form, result, run, depth + 1);
        break;
      }
      case 'ID':
        skipInlineImage(lexer);
        result.images += 1;
        break;
      default:
        if (TEXT_SHOWS.has(op)) result.texts += 1;
    }
    operands.length = 0;
  }
}

// Inline image data runs to whitespace, "EI" and whitespace.
function skipInlineImage(lexer) {
  const { bytes } = lexer;
  let at = lexer.at + 1;
  while (at + 2 < lexer.end) {
    if (bytes[at] === 0x45 && bytes[at + 1] === 0x49 && /\s/.test(String.fromCharCode(bytes[at - 1])) &&
        (at + 2 >= lexer.end || /\s/.test(String.fromCharCode(bytes[at + 2])))) {
      lexer.at = at + 2;
      return;
    }
    at += 1;
  }
  lexer.at = lexer.end;
}

// The painted path as a shape: its bounds and its path data relative to them.
function shapeOf(path, fillState, strokeState, evenOdd) {
  if (!fillState && !strokeState) return null;
  let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
  for (const command of path) {
    for (let i = 1; i < command.length; i += 2) {
      left = Math.min(left, command[i]);
      right = Math.max(right, command[i]);
      top = Math.min(top, command[i + 1]);
      bottom = Math.max(bottom, command[i + 1]);
    }
  }
  if (![left, top, right, bottom].every(Number.isFinite)) return null;
  const d = path.map(([kind, ...xy]) => kind + xy.map((v, i) => round(v - (i % 2 ? top : left))).join(' ')).join('');
  const state = fillState ?? strokeState;
  const scale = Math.sqrt(Math.abs(state.ctm[0] * state.ctm[3] - state.ctm[1] * state.ctm[2]));
  const shape = {
    path: d,
    x: round(left),
    y: round(top),
    width: round(right - left),
    height: round(bottom - top),
    fill: fillState ? hex(fillState.fill) : null,
    stroke: strokeState ? hex(strokeState.stroke) : null,
    strokeWidth: strokeState ? round(Math.max(strokeState.lineWidth * scale, 0)) : 0,
    evenOdd,
  };
  const alpha = fillState ? fillState.fillAlpha : strokeState.strokeAlpha;
  if (alpha < 1) shape.opacity = round(alpha);
  return shape;
}
