// A page's content stream played as a drawing, in the page's own
// coordinates with y running down from the top of its box: the path and
// colour operators (with the graphics state stack, transforms, form
// XObjects and graphics-state alpha) become filled and stroked shapes,
// shadings and shading patterns become shapes with gradient paints (a
// shading drawn with `sh` fills the current clip), text becomes runs of
// words at their place, size and colour, and image XObjects and inline
// images become pictures. What cannot be drawn so is counted in `leftOut`.

import { Lexer, Name, Op, PdfString, isSpace, nameOf, readObject } from './objects.js';
import { PdfStream } from './document.js';
import { DEVICE, readColorSpace } from './colors.js';
import { readPattern, readShading, shadingPaint } from './shading.js';
import { readFont } from './fonts.js';
import { unitHex } from '../../model/color.js';
import { IMAGE_LIMITS, isImage, readPicture } from './images.js';

export const CONTENT_LIMITS = {
  operators: 1_000_000,
  // What drawing a form costs of the operator budget beyond its operators.
  formCall: 50,
  // Shapes, texts and pictures of a page together.
  items: 10_000,
  segments: 50_000,
  stack: 64,
  forms: 8,
  operands: 64,
  text: 10_000,
};

const clamp01 = (v) => Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

// Grey, RGB or CMYK components as RGB; none for anything else.
export function componentsToRgb(values) {
  const v = values.filter((x) => typeof x === 'number');
  const space = { 1: DEVICE.DeviceGray, 3: DEVICE.DeviceRGB, 4: DEVICE.DeviceCMYK }[v.length];
  return space ? space.toRgb(v) : null;
}

const multiply = (m, n) => [
  m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
  m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
  m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5],
];
const apply = (m, x, y) => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];

const round = (v) => Math.round(v * 1000) / 1000;

function initialState(box) {
  return {
    // Page space to our space: y flipped about the box's top.
    ctm: [1, 0, 0, -1, -box[0], box[3]],
    fill: [0, 0, 0],
    stroke: [0, 0, 0],
    fillSpace: DEVICE.DeviceGray,
    strokeSpace: DEVICE.DeviceGray,
    fillPattern: null,
    strokePattern: null,
    fillAlpha: 1,
    strokeAlpha: 1,
    lineWidth: 1,
    clip: null,
    font: null,
    fontSize: 0,
    charSpacing: 0,
    wordSpacing: 0,
    hScale: 1,
    leading: 0,
    rise: 0,
    render: 0,
  };
}

// Plays `data` (the page's decoded content) and returns { items, leftOut,
// truncated }: items are { kind: 'shape' | 'text' | 'image', … } in the
// order they are painted.
// `caches` ({ fonts, pictures, shadings }) may be shared by the pages of a file, so
// a font or picture they share is read once (and counted once when left out).
export async function playContent(doc, data, { box, resources, budget = { operators: CONTENT_LIMITS.operators }, caches = {} }) {
  const result = {
    items: [],
    leftOut: { shadings: 0, tilingPatterns: 0, type3Fonts: new Set(), unmappedFonts: new Set(), pictures: 0, inlinePictures: 0, softMasks: new Set() },
    truncated: false,
    pending: null,
  };
  budget.pixels ??= IMAGE_LIMITS.filePixels;
  budget.pictures ??= IMAGE_LIMITS.pictures;
  // Forms drawn again and again are decoded once.
  caches.fonts ??= new Map();
  caches.pictures ??= new Map();
  caches.shadings ??= new Map();
  const run = { budget, forms: new Map(), fonts: caches.fonts, pictures: caches.pictures, shadings: caches.shadings, box };
  const start = initialState(box);
  await play(doc, data, resources, start, result, run, 0);
  flushText(result);
  delete result.pending;
  return result;
}

function pushItem(result, item) {
  if (result.items.length >= CONTENT_LIMITS.items) {
    result.truncated = true;
    return false;
  }
  result.items.push(item);
  return true;
}

async function play(doc, data, resources, start, result, run, depth) {
  const { budget, forms } = run;
  // Patterns are placed in the space this content stream starts in.
  const base = start.ctm;
  const lexer = new Lexer(data);
  let state = { ...start };
  const stack = [];
  const operands = [];
  let path = [];
  let segments = 0;
  let current = null;
  let subpathStart = null;
  let clipNext = null;
  let tm = [1, 0, 0, 1, 0, 0];
  let tlm = tm;

  const point = (x, y) => apply(state.ctm, x, y);
  const numbers = (count) => {
    const list = operands.slice(-count);
    return list.length === count && list.every(finite) ? list : null;
  };
  const add = (command) => {
    if (segments >= CONTENT_LIMITS.segments) {
      result.truncated = true;
      return;
    }
    segments += 1;
    path.push(command);
  };
  const resource = async (kind, name) => {
    const group = await doc.resolve(resources instanceof Map ? resources.get(kind) : null);
    return group instanceof Map && typeof name === 'string' ? doc.resolve(group.get(name)) : null;
  };

  // The gradient a pattern fills `bounds` with ({ paint } or a plain
  // { colour }), or null when the pattern cannot be drawn.
  const patternFill = async (name, bounds) => {
    const pattern = await readPattern(doc, await resource('Pattern', name), resources, run.shadings);
    if (pattern?.tiling) {
      result.leftOut.tilingPatterns += 1;
      return null;
    }
    if (!pattern?.shading) {
      result.leftOut.shadings += 1;
      return null;
    }
    return gradientFill(pattern.shading, multiply(pattern.matrix, base), bounds);
  };

  const paint = async (fill, stroke, evenOdd) => {
    if (clipNext && path.length) state.clip = { path: path.slice(), evenOdd: clipNext.evenOdd };
    clipNext = null;
    if (path.length && (fill || stroke)) {
      const shape = shapeOf(path, evenOdd);
      if (shape) {
        let fillPaint = fill ? { colour: state.fill } : null;
        if (fill && state.fillPattern) fillPaint = await patternFill(state.fillPattern, shape);
        let strokeColour = stroke ? state.stroke : null;
        if (stroke && state.strokePattern) {
          const pattern = await patternFill(state.strokePattern, shape);
          strokeColour = pattern ? pattern.colour ?? pattern.firstColour : null;
        }
        if (fillPaint || strokeColour) {
          flushText(result);
          pushItem(result, finishShape(shape, fillPaint, strokeColour, state));
        }
      }
    }
    path = [];
    segments = 0;
    current = null;
  };

  // Glyphs of a shown string (or TJ array) as a text run.
  const show = (parts) => {
    const font = state.font;
    if (!font) return;
    if (font.type3 || font.unmapped) {
      result.leftOut[font.type3 ? 'type3Fonts' : 'unmappedFonts'].add(font);
      return;
    }
    const size = state.fontSize;
    const th = state.hScale;
    let origin = null;
    let end = null;
    let text = '';
    let gap = false;
    for (const part of parts) {
      if (finite(part)) {
        tm = multiply([1, 0, 0, 1, (-part / 1000) * size * th, 0], tm);
        // A kerning step of a fifth of an em or more stands for a space.
        if (-part >= 200) gap = true;
        continue;
      }
      if (!(part instanceof PdfString)) continue;
      for (const glyph of font.glyphs(part.bytes)) {
        // Blanks before the first word only move the pen: the text starts at its first word.
        if (origin || glyph.text.trim()) {
          origin ??= textPoint(tm, state);
          if (gap && text && !text.endsWith(' ') && glyph.text !== ' ') text += ' ';
          gap = false;
          if (text.length < CONTENT_LIMITS.text) text += glyph.text;
        }
        const advance = ((glyph.width / 1000) * size + state.charSpacing + (glyph.space ? state.wordSpacing : 0)) * th;
        tm = multiply([1, 0, 0, 1, advance, 0], tm);
        // The text ends after its last word, not after the blanks that follow.
        if (glyph.text.trim()) end = textPoint(tm, state);
      }
    }
    const invisible = state.render === 3 || state.render === 7;
    if (invisible || !origin || !end) return;
    const trm = multiply([size * th, 0, 0, size, 0, state.rise], multiply(tm, state.ctm));
    const em = Math.hypot(trm[2], trm[3]);
    if (!(em > 0)) return;
    const strokeOnly = state.render === 1 || state.render === 5;
    addRun(result, {
      text,
      origin,
      end,
      angle: Math.atan2(trm[1], trm[0]),
      size: em,
      font,
      colour: unitHex(strokeOnly ? state.stroke : state.fill),
      opacity: strokeOnly ? state.strokeAlpha : state.fillAlpha,
    });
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
    if (budget.operators < 0 || result.items.length >= CONTENT_LIMITS.items) {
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
      case 'W': clipNext = { evenOdd: false }; break;
      case 'W*': clipNext = { evenOdd: true }; break;
      case 'f': case 'F': await paint(true, false, false); break;
      case 'f*': await paint(true, false, true); break;
      case 'S': await paint(false, true, false); break;
      case 's': add(['Z']); await paint(false, true, false); break;
      case 'B': await paint(true, true, false); break;
      case 'B*': await paint(true, true, true); break;
      case 'b': add(['Z']); await paint(true, true, false); break;
      case 'b*': add(['Z']); await paint(true, true, true); break;
      case 'n': await paint(false, false, false); break;
      case 'g': case 'rg': case 'k':
        state.fillSpace = { g: DEVICE.DeviceGray, rg: DEVICE.DeviceRGB, k: DEVICE.DeviceCMYK }[op];
        state.fillPattern = null;
        if ((n = numbers(state.fillSpace.components))) state.fill = state.fillSpace.toRgb(n);
        break;
      case 'G': case 'RG': case 'K':
        state.strokeSpace = { G: DEVICE.DeviceGray, RG: DEVICE.DeviceRGB, K: DEVICE.DeviceCMYK }[op];
        state.strokePattern = null;
        if ((n = numbers(state.strokeSpace.components))) state.stroke = state.strokeSpace.toRgb(n);
        break;
      case 'sc': case 'scn': case 'SC': case 'SCN': {
        const fill = op[0] === 's';
        const space = fill ? state.fillSpace : state.strokeSpace;
        const name = nameOf(operands.at(-1));
        if (name && space.pattern) {
          state[fill ? 'fillPattern' : 'strokePattern'] = name;
          break;
        }
        const values = operands.filter(finite);
        const rgb = space.components && values.length >= space.components ? space.toRgb(values.slice(-space.components)) : componentsToRgb(values);
        if (rgb) state[fill ? 'fill' : 'stroke'] = rgb;
        break;
      }
      case 'cs': case 'CS': {
        const space = (await readColorSpace(doc, operands.at(-1), resources).catch(() => null)) ?? DEVICE.DeviceGray;
        const fill = op === 'cs';
        state[fill ? 'fillSpace' : 'strokeSpace'] = space;
        state[fill ? 'fillPattern' : 'strokePattern'] = null;
        // A new colour space starts at its initial colour: black, or an
        // indexed space's first entry.
        state[fill ? 'fill' : 'stroke'] = space.palette ? space.palette[0] : [0, 0, 0];
        break;
      }
      case 'gs': {
        const gs = await resource('ExtGState', nameOf(operands.at(-1)));
        if (gs instanceof Map) {
          if (typeof gs.get('ca') === 'number') state.fillAlpha = clamp01(gs.get('ca'));
          if (typeof gs.get('CA') === 'number') state.strokeAlpha = clamp01(gs.get('CA'));
          if (typeof gs.get('LW') === 'number') state.lineWidth = Math.abs(gs.get('LW'));
          const mask = await doc.resolve(gs.get('SMask'));
          if (mask instanceof Map) result.leftOut.softMasks.add(mask);
        }
        break;
      }
      case 'sh': {
        const shading = await readShading(doc, await resource('Shading', nameOf(operands.at(-1))), resources, run.shadings);
        if (!shading) {
          result.leftOut.shadings += 1;
          break;
        }
        const region = state.clip ?? { path: pageOutline(run.box), evenOdd: false };
        const shape = shapeOf(region.path, region.evenOdd);
        const fill = shape && gradientFill(shading, state.ctm, shape);
        if (fill) {
          flushText(result);
          pushItem(result, finishShape(shape, fill, null, state));
        }
        break;
      }
      case 'Do': {
        const object = await resource('XObject', nameOf(operands.at(-1)));
        if (!(object instanceof PdfStream)) break;
        if (isImage(object)) {
          await placePicture(doc, object, state, resources, result, run);
          break;
        }
        if (nameOf(object.dict.get('Subtype')) !== 'Form' || depth >= CONTENT_LIMITS.forms) break;
        budget.operators -= CONTENT_LIMITS.formCall;
        if (!forms.has(object)) forms.set(object, await doc.decode(object).catch(() => null));
        const content = forms.get(object);
        if (!content) break;
        const matrix = object.dict.get('Matrix');
        const form = { ...state, ctm: Array.isArray(matrix) && matrix.length === 6 && matrix.every(finite) ? multiply(matrix, state.ctm) : state.ctm };
        const own = await doc.resolve(object.dict.get('Resources'));
        await play(doc, content, own instanceof Map ? own : resources, form, result, run, depth + 1);
        break;
      }
      case 'ID': {
        const picture = inlineImage(lexer, operands);
        if (picture) await placePicture(doc, picture, state, resources, result, run);
        else result.leftOut.inlinePictures += 1;
        break;
      }
      case 'BT':
        tm = [1, 0, 0, 1, 0, 0];
        tlm = tm;
        break;
      case 'Tf': {
        const size = operands.at(-1);
        const name = nameOf(operands.at(-2));
        if (finite(size)) state.fontSize = size;
        if (name) state.font = await readFont(doc, await resource('Font', name), run.fonts);
        break;
      }
      case 'Tc': if ((n = numbers(1))) state.charSpacing = n[0]; break;
      case 'Tw': if ((n = numbers(1))) state.wordSpacing = n[0]; break;
      case 'Tz': if ((n = numbers(1))) state.hScale = n[0] / 100; break;
      case 'TL': if ((n = numbers(1))) state.leading = n[0]; break;
      case 'Ts': if ((n = numbers(1))) state.rise = n[0]; break;
      case 'Tr': if ((n = numbers(1))) state.render = n[0]; break;
      case 'Td': case 'TD':
        if ((n = numbers(2))) {
          if (op === 'TD') state.leading = -n[1];
          tlm = multiply([1, 0, 0, 1, n[0], n[1]], tlm);
          tm = tlm;
        }
        break;
      case 'Tm':
        if ((n = numbers(6))) {
          tlm = n;
          tm = n;
        }
        break;
      case 'T*':
        tlm = multiply([1, 0, 0, 1, 0, -state.leading], tlm);
        tm = tlm;
        break;
      case 'Tj':
        if (operands.at(-1) instanceof PdfString) show([operands.at(-1)]);
        break;
      case 'TJ':
        if (Array.isArray(operands.at(-1))) show(operands.at(-1));
        break;
      case "'": case '"':
        if (op === '"' && (n = operands.slice(-3, -1)).every(finite) && n.length === 2) [state.wordSpacing, state.charSpacing] = n;
        tlm = multiply([1, 0, 0, 1, 0, -state.leading], tlm);
        tm = tlm;
        if (operands.at(-1) instanceof PdfString) show([operands.at(-1)]);
        break;
      default:
        break;
    }
    operands.length = 0;
  }
}

// Where the text matrix puts the next glyph's origin, in our space.
function textPoint(tm, state) {
  const trm = multiply([1, 0, 0, 1, 0, state.rise], multiply(tm, state.ctm));
  return [trm[4], trm[5]];
}

// Runs that continue one another (same font, size, colour and direction,
// the next starting about where the last ended) join into one text.
function addRun(result, run) {
  const last = result.pending;
  if (last && last.font === run.font && Math.abs(last.size - run.size) < last.size * 0.01 && last.colour === run.colour &&
      last.opacity === run.opacity && Math.abs(last.angle - run.angle) < 0.01 && last.text.length + run.text.length < CONTENT_LIMITS.text) {
    const dx = run.origin[0] - last.end[0], dy = run.origin[1] - last.end[1];
    const along = dx * Math.cos(last.angle) + dy * Math.sin(last.angle);
    const across = -dx * Math.sin(last.angle) + dy * Math.cos(last.angle);
    if (Math.abs(across) < last.size * 0.25 && along > -last.size * 0.5 && along < last.size * 2) {
      if (along > last.size * 0.2 && !last.text.endsWith(' ') && !run.text.startsWith(' ')) last.text += ' ';
      last.text += run.text;
      last.end = run.end;
      return;
    }
  }
  flushText(result);
  result.pending = run;
}

// The pending run as a text item: a box whose first line's baseline (at
// 0.9 of the size below its top) starts at the run's origin, turned about
// its centre by the run's angle.
function flushText(result) {
  const run = result.pending;
  result.pending = null;
  if (!run) return;
  const text = run.text.replace(/\s+$/, '');
  if (!text) return;
  const length = Math.hypot(run.end[0] - run.origin[0], run.end[1] - run.origin[1]);
  const width = Math.max(1, length);
  const height = run.size * 1.2;
  const [cos, sin] = [Math.cos(run.angle), Math.sin(run.angle)];
  // From the baseline's start to the box's centre, in the box's own axes.
  const ox = width / 2, oy = height / 2 - run.size * 0.9;
  const cx = run.origin[0] + ox * cos - oy * sin;
  const cy = run.origin[1] + ox * sin + oy * cos;
  const item = {
    kind: 'text',
    text,
    x: round(cx - width / 2),
    y: round(cy - height / 2),
    width: round(width),
    height: round(height),
    fontSize: round(run.size),
    fontFamily: run.font.family,
    fontWeight: run.font.weight,
    italic: run.font.italic,
    fill: run.colour,
  };
  const degrees = round((run.angle * 180) / Math.PI);
  if (degrees) item.rotation = degrees;
  if (run.opacity < 1) item.opacity = round(run.opacity);
  pushItem(result, item);
}

// A picture placed by the current transform: the unit square's image in
// our space, as a box turned about its centre (and flipped when mirrored).
async function placePicture(doc, stream, state, resources, result, { budget, pictures }) {
  if ((budget.pictures -= 1) < 0) {
    result.leftOut.pictures += 1;
    return;
  }
  const m = state.ctm;
  const width = Math.hypot(m[0], m[1]);
  const height = Math.hypot(m[2], m[3]);
  if (!(width > 0) || !(height > 0) || !Number.isFinite(width + height)) return;
  // A picture drawn again is read once; a stencil mask takes the fill colour.
  const key = stream.dict.get('ImageMask') === true ? `${stream.dict.get('Width')}:${unitHex(state.fill)}` : '';
  let picture = pictures.get(stream)?.get(key);
  if (!picture) {
    picture = await readPicture(doc, stream, { resources, fill: state.fill, budget }).catch(() => ({ unsupported: true }));
    if (!pictures.has(stream)) pictures.set(stream, new Map());
    pictures.get(stream).set(key, picture);
  }
  if (picture.unsupported) {
    result.leftOut.pictures += 1;
    return;
  }
  if (picture.maskLost) result.leftOut.softMasks.add(stream);
  const angle = Math.atan2(m[1], m[0]);
  // The picture's first row is at the unit square's top (y = 1), so its
  // downward axis is -(c, d); it is mirrored when that is not the box's down.
  const down = [-m[2] / height, -m[3] / height];
  const flipped = down[0] * -Math.sin(angle) + down[1] * Math.cos(angle) < 0;
  const [cx, cy] = apply(m, 0.5, 0.5);
  const item = {
    kind: 'image',
    mime: picture.mime,
    bytes: picture.bytes,
    pixelWidth: picture.width,
    pixelHeight: picture.height,
    x: round(cx - width / 2),
    y: round(cy - height / 2),
    width: round(width),
    height: round(height),
  };
  const degrees = round((angle * 180) / Math.PI);
  if (degrees) item.rotation = degrees;
  if (flipped) item.flipY = true;
  if (state.fillAlpha < 1) item.opacity = round(state.fillAlpha);
  flushText(result);
  pushItem(result, item);
}

function pageOutline(box) {
  const [w, h] = [box[2] - box[0], box[3] - box[1]];
  return [['M', 0, 0], ['L', w, 0], ['L', w, h], ['L', 0, h], ['Z']];
}

// A shading's fill of `bounds`: { paint }, or { colour } when the shading
// cannot be spread over that box (its colour halfway along is used).
function gradientFill(shading, matrix, bounds) {
  const paint = shadingPaint(shading, matrix, bounds);
  const [d0, d1] = shading.domain;
  const middle = shading.colorAt((d0 + d1) / 2);
  if (!paint) return { colour: middle };
  const first = paint.stops.find((stop) => stop.opacity > 0);
  return { paint, firstColour: first ? hexToRgb(first.color) : middle };
}

const hexToRgb = (value) => [1, 3, 5].map((i) => parseInt(value.slice(i, i + 2), 16) / 255);

// Inline image keys and filters by their full names.
const INLINE_KEYS = { W: 'Width', H: 'Height', CS: 'ColorSpace', BPC: 'BitsPerComponent', F: 'Filter', DP: 'DecodeParms', IM: 'ImageMask', D: 'Decode', I: 'Interpolate' };
const INLINE_FILTERS = { AHx: 'ASCIIHexDecode', A85: 'ASCII85Decode', Fl: 'FlateDecode', RL: 'RunLengthDecode', DCT: 'DCTDecode', CCF: 'CCITTFaxDecode', LZW: 'LZWDecode' };

// The inline image whose data follows "ID" (its dictionary's keys and values
// are the operands since "BI"), as an image stream; the lexer moves past
// "EI". Null when its dictionary makes no picture.
function inlineImage(lexer, operands) {
  const dict = new Map([['Subtype', new Name('Image')]]);
  for (let i = 0; i + 1 < operands.length; i += 2) {
    const key = nameOf(operands[i]);
    if (!key) continue;
    let value = operands[i + 1];
    if (key === 'F' || key === 'Filter') {
      value = [].concat(value).map((f) => (f instanceof Name && INLINE_FILTERS[f.name] ? new Name(INLINE_FILTERS[f.name]) : f));
    }
    dict.set(INLINE_KEYS[key] ?? key, value);
  }
  const { bytes } = lexer;
  const start = lexer.at + 1;
  // Unfiltered samples have a known length; filtered data run to "EI".
  const [width, height, bits] = [dict.get('Width'), dict.get('Height'), dict.get('ImageMask') === true ? 1 : dict.get('BitsPerComponent')];
  const components = { DeviceGray: 1, G: 1, DeviceRGB: 3, RGB: 3, DeviceCMYK: 4, CMYK: 4 }[nameOf(dict.get('ColorSpace'))] ?? (dict.get('ImageMask') === true ? 1 : 0);
  let end = -1;
  if (!dict.has('Filter') && [width, height, bits, components].every((v) => Number.isInteger(v) && v > 0)) {
    const length = Math.ceil((width * components * bits) / 8) * height;
    if (start + length <= lexer.end) end = start + length;
  }
  if (end < 0) {
    end = start;
    while (end + 2 <= lexer.end && !(bytes[end] === 0x45 && bytes[end + 1] === 0x49 && isSpace(bytes[end - 1]) && (end + 2 === lexer.end || isSpace(bytes[end + 2])))) end += 1;
    if (end + 2 > lexer.end) end = lexer.end;
  }
  const data = bytes.subarray(start, end);
  // Past "EI": it follows the data, after any white space.
  let at = end;
  while (at < lexer.end && isSpace(bytes[at])) at += 1;
  lexer.at = bytes[at] === 0x45 && bytes[at + 1] === 0x49 ? at + 2 : Math.min(lexer.end, end + 2);
  return Number.isInteger(width) && Number.isInteger(height) ? new PdfStream(dict, data) : null;
}

// The painted path's bounds and its path data relative to them.
function shapeOf(path, evenOdd) {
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
  return { path: d, x: round(left), y: round(top), width: round(right - left), height: round(bottom - top), evenOdd };
}

// The shape item with its fill ({ colour } or { paint }) and stroke colour.
function finishShape(shape, fill, strokeColour, state) {
  const scale = Math.sqrt(Math.abs(state.ctm[0] * state.ctm[3] - state.ctm[1] * state.ctm[2]));
  const item = {
    kind: 'shape',
    ...shape,
    fill: fill ? unitHex(fill.colour ?? fill.firstColour) : null,
    stroke: strokeColour ? unitHex(strokeColour) : null,
    strokeWidth: strokeColour ? round(Math.max(state.lineWidth * scale, 0)) : 0,
  };
  if (fill?.paint) item.paint = fill.paint;
  const alpha = fill ? state.fillAlpha : state.strokeAlpha;
  if (alpha < 1) item.opacity = round(alpha);
  return item;
}
