// How layers look: each layer becomes a small element description
// ({tag, attrs, children, text}) in SVG terms. The canvas turns these into DOM
// nodes and the exports into SVG text, so both draw the same thing.

import { paintedLine, specBlocks, SPEC_FONT } from './block-page.js';
import { widgetShape } from './widget-view.js';
import { displayP3Css, safeColor } from './color.js';
import { LINE_HEIGHT, layerBox, layerMatrix, layerNumber, layerTree, textLines, textSize, wrapWidth } from './geometry.js';

// The colour space a project's stored colours are in: a "display-p3"
// project keeps wide-gamut values in its hex colours; anything else is sRGB.
export function colorSpaceOf(doc) {
  return doc?.colorProfile === 'display-p3' ? 'display-p3' : 'srgb';
}

// A stored colour as a swatch of the project shows it.
export function swatchColor(doc, color) {
  return (colorSpaceOf(doc) === 'display-p3' && displayP3Css(color)) || color;
}

const PAINTED = ['fill', 'stroke', 'stop-color'];

// The drawing with its hex paints given as Display P3 colours. The engine
// draws an attribute's hex as sRGB, so the wide value goes in the style,
// which wins over the attribute; exports leave the stored hex alone.
function inDisplayP3(element) {
  const styles = [];
  for (const key of PAINTED) {
    const css = element.attrs[key] === undefined ? null : displayP3Css(element.attrs[key]);
    if (css) styles.push(`${key}: ${css}`);
  }
  const attrs = styles.length ? { ...element.attrs, style: styles.join('; ') } : element.attrs;
  const children = element.children?.map((child) => (child.attrs['data-node-id'] === undefined ? inDisplayP3(child) : child));
  return children ? { ...element, attrs, children } : { ...element, attrs };
}

function firstVisible(list) {
  return Array.isArray(list) ? list.find((item) => item && typeof item === 'object' && item.visible !== false) : undefined;
}

// The colour a layer is filled with, or null. Gradients show their first stop.
export function fillColor(layer) {
  if (Array.isArray(layer.paints) && layer.paints.length > 0) {
    const paint = firstVisible(layer.paints);
    if (!paint) return null;
    const stop = Array.isArray(paint.stops) ? paint.stops.find((s) => s && safeColor(s.color)) : null;
    return safeColor(paint.color) ?? (stop ? safeColor(stop.color) : null);
  }
  return safeColor(layer.fill);
}

// The picture a layer shows over its fill: its "image", or the picture of
// its first visible paint when that is an image paint; a data URL or null.
export function layerPicture(layer) {
  const paint = Array.isArray(layer.paints) ? firstVisible(layer.paints) : undefined;
  const image = paint?.type === 'image' ? paint.image : layer.image;
  return typeof image === 'string' && image.startsWith('data:image/') ? image : null;
}

export function strokeOf(layer) {
  if (Array.isArray(layer.strokes) && layer.strokes.length > 0) {
    const stroke = firstVisible(layer.strokes);
    const color = stroke && stroke.paint ? safeColor(stroke.paint.color) : null;
    const width = stroke ? layerNumber(stroke.width) : null;
    return color && width > 0 ? { color, width } : null;
  }
  const color = safeColor(layer.stroke);
  const width = layerNumber(layer.strokeWidth);
  return color && width > 0 ? { color, width } : null;
}

function n(value) {
  return String(Math.round(value * 1000) / 1000);
}

function polygonPoints(layer, box) {
  const star = layer.type === 'star';
  const count = Math.min(100, Math.max(3, Math.trunc(layerNumber(layer.pointCount) ?? (star ? 5 : 6))));
  const inner = Math.min(0.99, Math.max(0.01, layerNumber(layer.innerRadius) ?? 0.43));
  const vertices = star ? count * 2 : count;
  const points = [];
  for (let i = 0; i < vertices; i += 1) {
    const a = (i * 2 * Math.PI) / vertices - Math.PI / 2;
    const r = star && i % 2 === 1 ? inner : 1;
    points.push(`${n(box.width / 2 + r * Math.cos(a) * box.width / 2)},${n(box.height / 2 + r * Math.sin(a) * box.height / 2)}`);
  }
  return points.join(' ');
}

// A gradient paint as the canvas draws it: stops sorted by position (at most
// 256, two or more with colours), the geometry in the layer's box (0 degrees
// runs left to right, 90 top to bottom; a radial one is a circle of radius
// × the longer side around (cx, cy) × the box). Null for other paints.
export function gradientOf(layer, width, height) {
  const paint = Array.isArray(layer.paints) ? firstVisible(layer.paints) : undefined;
  if (!paint || (paint.type !== 'linear' && paint.type !== 'radial') || !Array.isArray(paint.stops)) return null;
  const alpha = Math.min(1, Math.max(0, layerNumber(paint.opacity) ?? 1));
  const stops = paint.stops.slice(0, 256)
    .filter((stop) => stop && typeof stop === 'object' && layerNumber(stop.position) !== null && safeColor(stop.color))
    .map((stop) => ({
      position: Math.min(1, Math.max(0, stop.position)),
      color: safeColor(stop.color),
      opacity: Math.min(1, Math.max(0, layerNumber(stop.opacity) ?? 1)) * alpha,
    }))
    .sort((a, b) => a.position - b.position);
  if (stops.length < 2) return null;
  if (paint.type === 'radial') {
    const radius = Math.max(width, height) * (layerNumber(paint.radius) ?? 0.5);
    if (!(radius >= 0)) return null;
    return { type: 'radial', cx: width * (layerNumber(paint.cx) ?? 0.5), cy: height * (layerNumber(paint.cy) ?? 0.5), r: radius, stops };
  }
  const theta = ((layerNumber(paint.angle) ?? 0) * Math.PI) / 180;
  const dx = (Math.cos(theta) * width) / 2;
  const dy = (Math.sin(theta) * height) / 2;
  return { type: 'linear', x1: width / 2 - dx, y1: height / 2 - dy, x2: width / 2 + dx, y2: height / 2 + dy, stops };
}

// An id for a layer's definitions that no other layer's can equal.
function defId(kind, layer) {
  return `${kind}-${String(layer.id).replace(/[^A-Za-z0-9-]/g, (c) => `_${c.codePointAt(0).toString(16)}_`)}`;
}

function gradientElement(gradient, id, space) {
  const attrs = gradient.type === 'radial'
    ? { id, gradientUnits: 'userSpaceOnUse', cx: n(gradient.cx), cy: n(gradient.cy), r: n(gradient.r) }
    : { id, gradientUnits: 'userSpaceOnUse', x1: n(gradient.x1), y1: n(gradient.y1), x2: n(gradient.x2), y2: n(gradient.y2) };
  if (space) attrs.gradientTransform = space;
  const children = gradient.stops.map((stop) => ({
    tag: 'stop',
    attrs: { offset: n(stop.position), 'stop-color': stop.color, ...(stop.opacity < 1 ? { 'stop-opacity': n(stop.opacity) } : {}) },
  }));
  return { tag: gradient.type === 'radial' ? 'radialGradient' : 'linearGradient', attrs, children };
}

function paintAttrs(layer, outlines) {
  if (outlines) return { fill: 'none', stroke: '#8a8f98', 'stroke-width': '1', 'vector-effect': 'non-scaling-stroke' };
  const attrs = { fill: fillColor(layer) ?? 'none' };
  const stroke = strokeOf(layer);
  if (stroke) Object.assign(attrs, { stroke: stroke.color, 'stroke-width': n(stroke.width) });
  return attrs;
}

// Where paints drawn as pictures (shaders) get them: an object with
// `rasterOf(layer, width, height)` answering a PNG data URL or null. Without
// one, or without a picture, such a paint shows its own colour.
let paintRasters = null;

export function usePaintRasters(source) {
  paintRasters = source;
}

// A picture filling the layer's box, as a pattern.
function patternElement(href, id, box, space) {
  const attrs = { id, patternUnits: 'userSpaceOnUse', x: '0', y: '0', width: n(box.width), height: n(box.height) };
  if (space) attrs.patternTransform = space;
  const image = { tag: 'image', attrs: { href, width: n(box.width), height: n(box.height), preserveAspectRatio: 'none' } };
  return { tag: 'pattern', attrs, children: [image] };
}

// The shape filled with its gradient or picture, when it has one: either is
// defined beside the shape, in the layer's box (`space` maps the box to the
// shape's own coordinates).
function withGradient(shape, layer, box, outlines, space = null) {
  if (outlines) return shape;
  const raster = paintRasters?.rasterOf(layer, box.width, box.height) ?? null;
  const gradient = raster ? null : gradientOf(layer, box.width, box.height);
  if (!raster && !gradient) return shape;
  const id = defId(raster ? 'fill' : 'paint', layer);
  shape.attrs.fill = `url(#${id})`;
  if (raster) {
    const opacity = Math.min(1, Math.max(0, layerNumber(firstVisible(layer.paints)?.opacity) ?? 1));
    if (opacity < 1) shape.attrs['fill-opacity'] = n(opacity);
  }
  const definition = raster ? patternElement(raster, id, box, space) : gradientElement(gradient, id, space);
  return { tag: 'g', attrs: {}, children: [{ tag: 'defs', attrs: {}, children: [definition] }, shape] };
}

// A spec page: its sheet and one line of text per block.
function specShape(layer, { width, height }, outlines) {
  const sheet = { tag: 'rect', attrs: { width: n(width), height: n(height), ...paintAttrs({ ...layer, fill: layer.fill ?? '#ffffff' }, outlines) } };
  let y = 12;
  let ordinal = 0;
  const lines = specBlocks(layer).map((block) => {
    ordinal = block.kind === 'numbered' ? ordinal + 1 : 0;
    const size = SPEC_FONT[block.kind] ?? 13;
    y += size * LINE_HEIGHT;
    const attrs = { x: '12', y: n(y), 'font-size': n(size) };
    if (SPEC_FONT[block.kind]) attrs['font-weight'] = '600';
    return { tag: 'tspan', attrs, text: paintedLine(block, ordinal) };
  });
  const text = { tag: 'text', attrs: { 'font-family': 'DejaVu Sans, sans-serif', fill: outlines ? 'none' : '#1f2430' }, children: lines };
  if (outlines) Object.assign(text.attrs, { stroke: '#8a8f98', 'stroke-width': '0.5' });
  return { tag: 'g', attrs: { 'data-spec-page': layer.id }, children: [sheet, text] };
}

// The layer's own drawing in its local coordinates, or null.
export function shapeOf(layer, { outlines = false } = {}) {
  const box = layerBox(layer);
  if (!box) return null;
  const { width, height } = box;
  switch (layer.type) {
    case 'group':
    case 'slice':
      return null;
    case 'text': {
      if (typeof layer.text !== 'string' || layer.text === '') return null;
      const size = textSize(layer);
      const family = typeof layer.fontFamily === 'string' && layer.fontFamily ? layer.fontFamily : 'Helvetica';
      const attrs = {
        'font-size': n(size),
        'font-family': `${family}, sans-serif`,
        fill: outlines ? 'none' : (fillColor(layer) ?? '#000000'),
      };
      if (outlines) Object.assign(attrs, { stroke: '#8a8f98', 'stroke-width': '0.5' });
      if (typeof layer.fontWeight === 'number') attrs['font-weight'] = n(layer.fontWeight);
      if (layer.fontStyle === 'italic') attrs['font-style'] = 'italic';
      const children = textLines(layer.text, size, wrapWidth(layer, width)).map((line, i) => ({
        tag: 'tspan',
        attrs: { x: '0', y: n(size * (0.9 + i * LINE_HEIGHT)) },
        text: line,
      }));
      return { tag: 'text', attrs, children };
    }
    case 'spec':
      return specShape(layer, box, outlines);
    case 'widget':
      return widgetShape(layer, box, outlines);
    case 'ellipse':
      return withGradient({ tag: 'ellipse', attrs: { cx: n(width / 2), cy: n(height / 2), rx: n(width / 2), ry: n(height / 2), ...paintAttrs(layer, outlines) } }, layer, box, outlines);
    case 'line':
    case 'arrow': {
      const attrs = paintAttrs(layer, outlines);
      attrs.fill = 'none';
      if (!attrs.stroke) Object.assign(attrs, { stroke: '#000000', 'stroke-width': '1' });
      return { tag: 'line', attrs: { x1: '0', y1: '0', x2: n(width), y2: n(height), ...attrs } };
    }
    case 'polygon':
    case 'star':
      return withGradient({ tag: 'polygon', attrs: { points: polygonPoints(layer, box), ...paintAttrs(layer, outlines) } }, layer, box, outlines);
    case 'path': {
      if (typeof layer.path !== 'string' || layer.path === '') return null;
      const pw = layerNumber(layer.pathWidth);
      const ph = layerNumber(layer.pathHeight);
      const sx = pw > 0 ? width / pw : 1;
      const sy = ph > 0 ? height / ph : 1;
      const attrs = { d: layer.path, transform: `scale(${n(sx)} ${n(sy)})`, ...paintAttrs(layer, outlines) };
      if (layer.fillRule === 'evenodd') attrs['fill-rule'] = 'evenodd';
      return sx && sy ? withGradient({ tag: 'path', attrs }, layer, box, outlines, `scale(${n(1 / sx)} ${n(1 / sy)})`) : { tag: 'path', attrs };
    }
    default: {
      const radius = Math.min(Math.max(layerNumber(layer.radius) ?? 0, 0), Math.min(width, height) / 2);
      const rect = { tag: 'rect', attrs: { width: n(width), height: n(height), ...paintAttrs(layer, outlines) } };
      if (radius > 0) rect.attrs.rx = n(radius);
      const image = outlines ? null : layerPicture(layer);
      const filled = withGradient(rect, layer, box, outlines);
      if (!image) return filled;
      return {
        tag: 'g',
        attrs: {},
        children: [filled, { tag: 'image', attrs: { width: n(width), height: n(height), href: image, preserveAspectRatio: 'xMidYMid slice' } }],
      };
    }
  }
}

function matrixText(m) {
  return `matrix(${m.map(n).join(' ')})`;
}

// Text too small to read where it is shown, drawn as a bar along each line:
// the engine lays out and paints a bar far faster than shaped glyphs. The
// words stay in the document as the bars' description.
export function greekedText(text) {
  const size = Number(text.attrs['font-size']);
  let bars = '';
  for (const line of text.children) {
    const width = n(line.text.length * size * 0.5);
    if (width !== '0') bars += `M0 ${n(Number(line.attrs.y) - size * 0.55)}h${width}v${n(size * 0.45)}h-${width}z`;
  }
  const paint = text.attrs.fill === 'none' ? { fill: text.attrs.stroke } : { fill: text.attrs.fill, 'fill-opacity': '0.6' };
  return {
    tag: 'path',
    attrs: { class: 'greeked-text', d: bars, ...paint },
    children: [{ tag: 'desc', attrs: {}, text: text.children.map((line) => line.text).join('') }],
  };
}

const CLIP_SHAPES = new Set(['rect', 'ellipse', 'polygon', 'path', 'line']);
const FILL_KEYS = new Set(['fill', 'stroke', 'stroke-width', 'vector-effect']);

// What a layer clips its children to: its outline, or its box when it has none.
function clipOutline(layer) {
  const own = shapeOf(layer, { outlines: true });
  if (own && CLIP_SHAPES.has(own.tag)) {
    const attrs = {};
    for (const key in own.attrs) if (!FILL_KEYS.has(key)) attrs[key] = own.attrs[key];
    return { tag: own.tag, attrs };
  }
  const box = layerBox(layer);
  return { tag: 'rect', attrs: { width: n(box.width), height: n(box.height) } };
}

// A layer's group without its children: its transform (relative to its
// parent's position), opacity and own drawing. Null when the layer and
// everything under it is not drawn. With `greek`, a text layer is drawn as bars.
// A layer with "clip" (not a group) clips what its group holds to its outline;
// the outline is defined beside its own drawing.
export function layerGroup(layer, parent, { outlines = false, greek = false, space = 'srgb' } = {}) {
  if (layer.visible === false) return null;
  const matrix = layerMatrix(layer, parent);
  if (!matrix) return null;
  const opacity = layerNumber(layer.opacity);
  if (opacity !== null && opacity <= 0) return null;
  const attrs = { transform: matrixText(matrix), 'data-node-id': layer.id };
  if (opacity !== null && opacity < 1) attrs.opacity = n(opacity);
  const own = shapeOf(layer, { outlines });
  let drawn = own && greek && own.tag === 'text' ? greekedText(own) : own;
  if (layer.clip === true && layer.type !== 'group') {
    const id = defId('clip', layer);
    attrs['clip-path'] = `url(#${id})`;
    const clip = { tag: 'clipPath', attrs: { id }, children: [clipOutline(layer)] };
    drawn = { tag: 'g', attrs: {}, children: drawn ? [clip, drawn] : [clip] };
  }
  if (drawn && space === 'display-p3' && !outlines) drawn = inDisplayP3(drawn);
  return { tag: 'g', attrs, children: drawn ? [drawn] : [] };
}

// The drawing of a whole page: one group per visible layer, nested like the
// layers, each carrying its layer id. `greek(layer)` picks the text layers
// drawn as bars; `space` is the colour space of the stored colours.
export function pageDrawing(nodes, { outlines = false, greek = null, space = 'srgb' } = {}) {
  return layerTree(nodes).map((item) => itemDrawing(item, null, { outlines, greek, space })).filter(Boolean);
}

// The drawing of one item of `layerTree` under `parent`, with what hangs under it, or null.
export function itemDrawing(item, parent, { outlines = false, greek = null, space = 'srgb' } = {}) {
  const group = layerGroup(item.layer, parent, { outlines, space, greek: greek !== null && item.layer.type === 'text' && greek(item.layer) });
  if (!group) return null;
  for (const child of item.children) {
    const drawn = itemDrawing(child, item.layer, { outlines, greek, space });
    if (drawn) group.children.push(drawn);
  }
  return group;
}

export function pageBackground(page) {
  const background = page.background;
  if (!background || typeof background !== 'object' || background.visible === false) return null;
  return safeColor(background.color);
}
