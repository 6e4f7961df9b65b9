// A ".sketch" design file (a ZIP of JSON documents) read into pages of
// layers: document.json names the pages, each pages/<id>.json holds a
// page's layer tree. Rectangles, ovals, polygons, stars, texts, vector
// paths, groups and artboards come through with their frames, fills,
// borders, opacity, rotation and flips; other kinds are counted and left
// out. Frames in the file are relative to the parent; the result's are the
// page's.

import { listZip, readZipEntry } from '../../model/zip-reader.js';
import { unitHex } from '../../model/color.js';

export const SKETCH_LIMITS = { json: 16 << 20, pages: 100, layers: 20_000, depth: 32, points: 10_000 };

const PAGE_REF = /^pages\/[A-Za-z0-9._-]{1,200}$/;
const KINDS = { rectangle: 'rectangle', oval: 'ellipse', triangle: 'polygon', polygon: 'polygon', star: 'star', text: 'text', shapePath: 'path' };
const CONTAINERS = { group: 'group', shapeGroup: 'group', artboard: 'frame', symbolMaster: 'frame' };

const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : null);
const num = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const round = (v) => Math.round(v * 1000) / 1000;

// "#rrggbb" of a colour object, or null.
function colour(value) {
  const c = obj(value);
  return c ? unitHex([num(c.red), num(c.green), num(c.blue)]) : null;
}

const enabled = (list) => (Array.isArray(list) ? list.map(obj).find((item) => item && item.isEnabled !== false) : null);

async function readJson(bytes, entries, name) {
  const entry = entries.find((e) => e.name === name);
  if (!entry) throw new Error(`The file has no ${name}.`);
  try {
    return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(await readZipEntry(bytes, entry, SKETCH_LIMITS.json)));
  } catch (error) {
    throw new Error(`The file's ${name} cannot be read (${error.message}).`);
  }
}

// "{x, y}" point strings of vector points.
function pointOf(text, width, height) {
  const m = /^\{\s*(-?[\d.eE+-]+)\s*,\s*(-?[\d.eE+-]+)\s*\}$/.exec(typeof text === 'string' ? text : '');
  const x = m ? Number(m[1]) : NaN;
  const y = m ? Number(m[2]) : NaN;
  return Number.isFinite(x) && Number.isFinite(y) ? [round(x * width), round(y * height)] : null;
}

// Path data of a shape path's points, which are fractions of its frame.
function pathOf(layer, width, height) {
  const points = Array.isArray(layer.points) ? layer.points.slice(0, SKETCH_LIMITS.points).map(obj).filter(Boolean) : [];
  const read = points.map((p) => ({
    at: pointOf(p.point, width, height),
    from: p.hasCurveFrom ? pointOf(p.curveFrom, width, height) : null,
    to: p.hasCurveTo ? pointOf(p.curveTo, width, height) : null,
  })).filter((p) => p.at);
  if (read.length < 2) return null;
  const segment = (a, b) => (a.from || b.to ? `C${(a.from ?? a.at).join(' ')} ${(b.to ?? b.at).join(' ')} ${b.at.join(' ')}` : `L${b.at.join(' ')}`);
  let d = `M${read[0].at.join(' ')}`;
  for (let i = 1; i < read.length; i += 1) d += segment(read[i - 1], read[i]);
  if (layer.isClosed) d += `${segment(read.at(-1), read[0])}Z`;
  return d;
}

function styleOf(layer, out) {
  const style = obj(layer.style);
  if (!style) return;
  const fill = enabled(style.fills);
  if (fill && num(fill.fillType) === 0 && colour(fill.color)) out.fill = colour(fill.color);
  else if (out.type !== 'text') out.fill = 'none';
  const border = enabled(style.borders);
  if (border && colour(border.color) && num(border.thickness) > 0) {
    out.stroke = colour(border.color);
    out.strokeWidth = round(num(border.thickness));
  }
  const opacity = num(obj(style.contextSettings)?.opacity, 1);
  if (opacity < 1) out.opacity = round(Math.max(0, opacity));
}

function textOf(layer, out) {
  const text = obj(layer.attributedString)?.string;
  out.text = typeof text === 'string' ? text : '';
  const attributes = obj(obj(obj(layer.style)?.textStyle)?.encodedAttributes);
  const font = obj(obj(attributes?.MSAttributedStringFontAttribute)?.attributes);
  if (num(font?.size) > 0) out.fontSize = round(num(font.size));
  if (colour(attributes?.MSAttributedStringColorAttribute)) out.fill = colour(attributes.MSAttributedStringColorAttribute);
}

// One layer and what it holds, placed at (ox, oy) on the page; null for
// kinds left out (counted in `tally.skipped`).
function layerOf(value, ox, oy, depth, tally) {
  const layer = obj(value);
  if (!layer || depth > SKETCH_LIMITS.depth) return null;
  const type = KINDS[layer._class] ?? CONTAINERS[layer._class];
  if (!type || tally.layers >= SKETCH_LIMITS.layers) {
    tally.skipped += 1;
    return null;
  }
  tally.layers += 1;
  const frame = obj(layer.frame) ?? {};
  const width = Math.max(0, num(frame.width));
  const height = Math.max(0, num(frame.height));
  const out = {
    type,
    name: typeof layer.name === 'string' ? layer.name : '',
    x: round(ox + num(frame.x)),
    y: round(oy + num(frame.y)),
    width: round(width),
    height: round(height),
  };
  // The file turns layers anticlockwise; ours turn clockwise.
  if (num(layer.rotation)) out.rotation = round(-num(layer.rotation));
  if (layer.isFlippedHorizontal === true) out.flipX = true;
  if (layer.isFlippedVertical === true) out.flipY = true;
  if (layer.isVisible === false) out.visible = false;
  styleOf(layer, out);
  if (type === 'text') textOf(layer, out);
  if (type === 'rectangle' && num(layer.fixedRadius) > 0) out.radius = round(num(layer.fixedRadius));
  if (type === 'polygon' || type === 'star') out.pointCount = layer._class === 'triangle' ? 3 : Math.round(num(layer.numberOfPoints, 5));
  if (type === 'star' && num(layer.radius) > 0) out.innerRadius = round(num(layer.radius));
  if (type === 'path') {
    const d = pathOf(layer, width, height);
    if (!d) {
      tally.skipped += 1;
      tally.layers -= 1;
      return null;
    }
    Object.assign(out, { path: d, pathWidth: out.width, pathHeight: out.height });
  }
  if (type === 'frame') {
    const background = layer.hasBackgroundColor === true ? colour(layer.backgroundColor) : null;
    out.fill = background ?? '#ffffff';
  }
  if (type === 'frame' || type === 'group') {
    out.children = (Array.isArray(layer.layers) ? layer.layers : [])
      .map((child) => layerOf(child, out.x, out.y, depth + 1, tally))
      .filter(Boolean);
  }
  return out;
}

// { pages: [{ name, layers }], skipped }; throws with a sentence when the
// file cannot be read.
export async function readSketch(bytes) {
  let entries;
  try {
    entries = listZip(bytes);
  } catch {
    throw new Error('This is not a Sketch file.');
  }
  const document = obj(await readJson(bytes, entries, 'document.json'));
  const refs = Array.isArray(document?.pages) ? document.pages : [];
  const tally = { layers: 0, skipped: 0 };
  const pages = [];
  for (const ref of refs.slice(0, SKETCH_LIMITS.pages)) {
    const path = obj(ref)?._ref;
    if (typeof path !== 'string' || !PAGE_REF.test(path)) continue;
    const page = obj(await readJson(bytes, entries, `${path}.json`));
    if (!page) continue;
    const layers = (Array.isArray(page.layers) ? page.layers : []).map((layer) => layerOf(layer, 0, 0, 0, tally)).filter(Boolean);
    pages.push({ name: typeof page.name === 'string' ? page.name : '', layers });
  }
  if (!pages.length) throw new Error('The Sketch file has no pages.');
  return { pages, skipped: tally.skipped };
}
