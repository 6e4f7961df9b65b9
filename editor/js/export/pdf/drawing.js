// The canvas's drawing of a page (the element descriptions of
// model/shapes.js) as PDF content: shapes and paths with their fills and
// strokes, gradients as shadings, pictures, text in its own fonts
// (pdf/text.js), layer opacity as transparency groups and clipping of children. Gradient stops'
// own opacity is not shown.

import { fine, num } from './file.js';
import { pathOps } from './path-data.js';
import { rgbOf } from '../../model/color.js';

const K = 0.5522847498;
// A transparency group may draw anywhere on the page.
const FAR = 10_000_000;

const attr = (shape, key, fallback = 0) => {
  const value = Number(shape.attrs[key]);
  return Number.isFinite(value) ? value : fallback;
};

function ellipsePath(cx, cy, rx, ry) {
  const ox = rx * K;
  const oy = ry * K;
  return [
    `${num(cx + rx)} ${num(cy)} m`,
    `${num(cx + rx)} ${num(cy + oy)} ${num(cx + ox)} ${num(cy + ry)} ${num(cx)} ${num(cy + ry)} c`,
    `${num(cx - ox)} ${num(cy + ry)} ${num(cx - rx)} ${num(cy + oy)} ${num(cx - rx)} ${num(cy)} c`,
    `${num(cx - rx)} ${num(cy - oy)} ${num(cx - ox)} ${num(cy - ry)} ${num(cx)} ${num(cy - ry)} c`,
    `${num(cx + ox)} ${num(cy - ry)} ${num(cx + rx)} ${num(cy - oy)} ${num(cx + rx)} ${num(cy)} c`,
    'h',
  ].join('\n');
}

function roundedRectPath(w, h, r) {
  if (r <= 0) return `0 0 ${num(w)} ${num(h)} re`;
  const o = r * (1 - K);
  return [
    `${num(r)} 0 m`, `${num(w - r)} 0 l`, `${num(w - o)} 0 ${num(w)} ${num(o)} ${num(w)} ${num(r)} c`,
    `${num(w)} ${num(h - r)} l`, `${num(w)} ${num(h - o)} ${num(w - o)} ${num(h)} ${num(w - r)} ${num(h)} c`,
    `${num(r)} ${num(h)} l`, `${num(o)} ${num(h)} 0 ${num(h - o)} 0 ${num(h - r)} c`,
    `0 ${num(r)} l`, `0 ${num(o)} ${num(o)} 0 ${num(r)} 0 c`, 'h',
  ].join('\n');
}

// The numbers of an SVG transform this drawing writes (matrix or scale).
function matrixOf(text) {
  if (typeof text !== 'string') return null;
  const values = (text.match(/[-+]?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?/gi) ?? []).map(Number);
  if (text.startsWith('matrix') && values.length === 6) return values;
  if (text.startsWith('scale') && values.length >= 1) return [values[0], 0, 0, values[1] ?? values[0], 0, 0];
  return null;
}

function cm(text) {
  const m = matrixOf(text);
  return m && m.every(Number.isFinite) ? `${m.map(num).join(' ')} cm` : null;
}

// Path operators of a shape's outline, or '' for shapes without one.
export function outlineOps(shape) {
  switch (shape.tag) {
    case 'rect': {
      const w = attr(shape, 'width');
      const h = attr(shape, 'height');
      return roundedRectPath(w, h, Math.min(attr(shape, 'rx'), w / 2, h / 2));
    }
    case 'ellipse':
      return ellipsePath(attr(shape, 'cx'), attr(shape, 'cy'), attr(shape, 'rx'), attr(shape, 'ry'));
    case 'polygon': {
      const points = String(shape.attrs.points ?? '').trim().split(/\s+/).map((p) => p.split(',').map(Number));
      return points.length < 2 ? '' : `${points.map(([x, y], i) => `${num(x)} ${num(y)} ${i === 0 ? 'm' : 'l'}`).join('\n')}\nh`;
    }
    case 'line':
      return `${num(attr(shape, 'x1'))} ${num(attr(shape, 'y1'))} m ${num(attr(shape, 'x2'))} ${num(attr(shape, 'y2'))} l`;
    case 'path':
      return pathOps(shape.attrs.d);
    default:
      return '';
  }
}

// The stitching function of a gradient's stops, padded to 0 and 1.
function stopsFunction(stops) {
  const list = stops.map((s) => ({ offset: Number(s.attrs.offset), rgb: rgbOf(s.attrs['stop-color']) ?? [0, 0, 0] }));
  if (list[0].offset > 0) list.unshift({ ...list[0], offset: 0 });
  if (list.at(-1).offset < 1) list.push({ ...list.at(-1), offset: 1 });
  const piece = (a, b) => `<< /FunctionType 2 /Domain [0 1] /C0 [${a.rgb.map(num).join(' ')}] /C1 [${b.rgb.map(num).join(' ')}] /N 1 >>`;
  const pieces = list.slice(1).map((b, i) => piece(list[i], b));
  if (pieces.length === 1) return pieces[0];
  const bounds = list.slice(1, -1).map((s) => num(s.offset));
  return `<< /FunctionType 3 /Domain [0 1] /Functions [${pieces.join(' ')}] /Bounds [${bounds.join(' ')}] /Encode [${pieces.map(() => '0 1').join(' ')}] >>`;
}

export class PageDrawing {
  #file;
  #pictures;
  #text;
  #resources;
  #defs = new Map();
  #states = new Map();
  #shadings = new Map();
  #forms = new Map();

  // `resources` is the reference every content stream names its resources
  // by; `text` sets the texts (a PdfText).
  constructor(file, pictures, text, resources) {
    this.#file = file;
    this.#pictures = pictures;
    this.#text = text;
    this.#resources = resources;
  }

  // The resource dictionary's entries for what the drawings used.
  resourceEntries() {
    const names = (map) => [...map].map(([name, ref]) => `${name} ${ref} 0 R`).join(' ');
    const xobjects = new Map([...this.#pictures.names, ...this.#forms]);
    return `<< /Font << ${this.#text.resourceEntries()} >> /ExtGState << ${names(this.#states)} >> /Shading << ${names(this.#shadings)} >> /XObject << ${names(xobjects)} >> >>`;
  }

  // Content operators for a page's drawing.
  async content(shapes) {
    this.#defs.clear();
    const collect = (shape) => {
      if (shape.attrs?.id !== undefined) this.#defs.set(shape.attrs.id, shape);
      shape.children?.forEach(collect);
    };
    shapes.forEach(collect);
    const ops = [];
    for (const shape of shapes) await this.#draw(shape, ops);
    return ops;
  }

  #state(opacity) {
    const key = `/GS${num(opacity).replace('.', '_')}`;
    if (!this.#states.has(key)) this.#states.set(key, this.#file.add(`<< /Type /ExtGState /ca ${num(opacity)} /CA ${num(opacity)} >>`));
    return key;
  }

  #shading(gradient) {
    const stops = (gradient.children ?? []).filter((s) => s.tag === 'stop');
    if (stops.length < 2) return null;
    const coords = gradient.tag === 'radialGradient'
      ? `/ShadingType 3 /Coords [${[attr(gradient, 'cx'), attr(gradient, 'cy'), 0, attr(gradient, 'cx'), attr(gradient, 'cy'), attr(gradient, 'r')].map(num).join(' ')}]`
      : `/ShadingType 2 /Coords [${['x1', 'y1', 'x2', 'y2'].map((k) => num(attr(gradient, k))).join(' ')}]`;
    const name = `/Sh${this.#shadings.size + 1}`;
    this.#shadings.set(name, this.#file.add(`<< ${coords} /ColorSpace /DeviceRGB /Function ${stopsFunction(stops)} /Extend [true true] >>`));
    return name;
  }

  // Fills and strokes a shape's outline as its attributes say.
  async #paint(shape, ops) {
    const outline = outlineOps(shape);
    if (!outline) return;
    const evenOdd = shape.attrs['fill-rule'] === 'evenodd' ? '*' : '';
    const fill = shape.attrs.fill;
    const ref = /^url\(#(.*)\)$/.exec(fill ?? '');
    const gradient = ref ? this.#defs.get(ref[1]) : null;
    if (gradient?.tag === 'pattern') {
      // A picture filling the layer's box (a shader's), cut to the outline.
      const picture = (gradient.children ?? []).find((child) => child.tag === 'image');
      const inner = [];
      if (picture) await this.#image(picture, inner);
      const space = cm(gradient.attrs.patternTransform);
      const opacity = attr(shape, 'fill-opacity', 1);
      const faded = opacity < 1 ? [`${this.#state(opacity)} gs`] : [];
      if (inner.length) ops.push('q', outline, `W${evenOdd} n`, ...faded, ...(space ? [space] : []), ...inner, 'Q');
    } else if (gradient) {
      const name = this.#shading(gradient);
      const space = cm(gradient.attrs.gradientTransform);
      if (name) ops.push('q', outline, `W${evenOdd} n`, ...(space ? [space] : []), `${name} sh`, 'Q');
    } else if (fill && fill !== 'none' && shape.tag !== 'line') {
      const rgb = rgbOf(fill);
      if (rgb) ops.push(`${rgb.map(num).join(' ')} rg`, outline, `f${evenOdd}`);
    }
    const stroke = shape.attrs.stroke ? rgbOf(shape.attrs.stroke) : null;
    const width = attr(shape, 'stroke-width', 1);
    if (stroke && width > 0) ops.push(`${stroke.map(num).join(' ')} RG`, `${num(width)} w`, outline, 'S');
  }

  async #setText(shape, ops) {
    const size = attr(shape, 'font-size', 16);
    const rgb = rgbOf(shape.attrs.fill) ?? [0, 0, 0];
    // Thickened faces are stroked too, in the same colour.
    ops.push(`${rgb.map(num).join(' ')} rg ${rgb.map(num).join(' ')} RG`);
    for (const line of shape.children ?? []) {
      if (!line.text) continue;
      ops.push(...(await this.#text.line(line.text, {
        x: attr(line, 'x'), y: attr(line, 'y'), size: attr(line, 'font-size', size),
        family: shape.attrs['font-family'] ?? 'sans-serif',
        weight: line.attrs?.['font-weight'] ?? shape.attrs['font-weight'] ?? 400,
        italic: shape.attrs['font-style'] === 'italic',
      })));
    }
  }

  // A picture covers its box, centred and cropped to it.
  async #image(shape, ops) {
    const w = attr(shape, 'width');
    const h = attr(shape, 'height');
    if (!(w > 0 && h > 0)) return;
    const picture = await this.#pictures.image(String(shape.attrs.href ?? ''), { width: w, height: h });
    if (!picture) return;
    const scale = Math.max(w / picture.width, h / picture.height);
    const dw = picture.width * scale;
    const dh = picture.height * scale;
    ops.push('q', `0 0 ${num(w)} ${num(h)} re W n`, `${num(dw)} 0 0 ${num(-dh)} ${num((w - dw) / 2)} ${num((h - dh) / 2 + dh)} cm`, `${picture.name} Do`, 'Q');
  }

  // A group's children drawn as one, then laid on the page at its opacity.
  async #transparent(shape, opacity, ops) {
    const inner = [];
    for (const child of shape.children ?? []) await this.#draw(child, inner);
    const name = `/Fm${this.#forms.size + 1}`;
    const ref = this.#file.stream(`/Type /XObject /Subtype /Form /BBox [${-FAR} ${-FAR} ${FAR} ${FAR}] /Group << /S /Transparency >> /Resources ${this.#resources} 0 R`, inner.join('\n'));
    this.#forms.set(name, ref);
    ops.push(`${this.#state(opacity)} gs`, `${name} Do`);
  }

  async #draw(shape, ops) {
    switch (shape.tag) {
      case 'defs':
      case 'clipPath':
      case 'desc':
        return;
      case 'text':
        await this.#setText(shape, ops);
        return;
      case 'image':
        await this.#image(shape, ops);
        return;
      case 'g':
        break;
      default:
        if (shape.attrs.transform) {
          const space = cm(shape.attrs.transform);
          if (!space) return;
          ops.push('q', space);
          await this.#paint(shape, ops);
          ops.push('Q');
        } else {
          await this.#paint(shape, ops);
        }
        return;
    }
    ops.push('q');
    const space = shape.attrs.transform ? cm(shape.attrs.transform) : null;
    if (space) ops.push(space);
    const clipRef = /^url\(#(.*)\)$/.exec(shape.attrs['clip-path'] ?? '');
    const clip = clipRef ? this.#defs.get(clipRef[1]) : null;
    if (clip) {
      for (const part of clip.children ?? []) {
        const outline = outlineOps(part);
        const partSpace = part.attrs.transform ? cm(part.attrs.transform) : null;
        // The outline is taken in its own space; the clip stays in the group's.
        if (partSpace) ops.push(partSpace, outline || '0 0 0 0 re', 'W n', matrixInverse(part.attrs.transform));
        else ops.push(outline || '0 0 0 0 re', 'W n');
      }
    }
    const opacity = shape.attrs.opacity === undefined ? 1 : attr(shape, 'opacity', 1);
    if (opacity < 1) await this.#transparent(shape, opacity, ops);
    else for (const child of shape.children ?? []) await this.#draw(child, ops);
    ops.push('Q');
  }
}

// The inverse of a scale or matrix transform, as a cm operator.
function matrixInverse(text) {
  const [a, b, c, d, e, f] = matrixOf(text);
  const det = a * d - b * c;
  if (!det) return '';
  // Written finely: rounding would leave the children slightly off.
  return `${[d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det].map(fine).join(' ')} cm`;
}
