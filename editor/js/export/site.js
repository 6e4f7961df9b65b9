// A site document as a static web site: index.html at the root with one
// `.node` element per layer, each placed within its parent as on the canvas,
// and the look of every node in a linked styles.css. The live preview shows
// the same body and style sheet.

import { layerBox, layerTree } from '../model/geometry.js';
import { fillColor } from '../model/shapes.js';
import { safeColor } from '../model/color.js';
import { fileBaseName } from '../model/text.js';
import { escapeXml } from './svg.js';

const ROUND = (value) => Math.round(value * 100) / 100;
const FONT_FAMILY = /^[\w\s-]{1,64}$/;

function nodeClass(id) {
  return `n-${String(id).replace(/[^A-Za-z0-9_-]/g, '_')}`;
}

function rule(selector, declarations) {
  const body = Object.entries(declarations).filter(([, value]) => value !== null && value !== undefined)
    .map(([key, value]) => `${key}:${value}`).join(';');
  return `${selector}{${body}}`;
}

// {html, css} of one layer and what hangs under it; `origin` is where its
// parent's box starts on the page.
function nodeMarkup(item, origin, seen) {
  const { layer } = item;
  const box = layerBox(layer);
  if (!box || layer.visible === false) return { html: '', css: '' };
  // Ids made safe can meet: a second node with the same class gets its own.
  let name = nodeClass(layer.id);
  while (seen.has(name)) name += '_';
  seen.add(name);
  const fill = fillColor(layer);
  const isText = layer.type === 'text';
  const radius = layer.type === 'ellipse' ? '50%' : typeof layer.radius === 'number' && layer.radius > 0 ? `${ROUND(layer.radius)}px` : null;
  const style = {
    left: `${ROUND(box.x - origin.x)}px`,
    top: `${ROUND(box.y - origin.y)}px`,
    width: `${ROUND(box.width)}px`,
    height: `${ROUND(box.height)}px`,
    background: !isText && fill ? fill : null,
    color: isText && fill ? fill : null,
    'border-radius': radius,
    'font-size': isText && typeof layer.fontSize === 'number' && layer.fontSize > 0 ? `${ROUND(layer.fontSize)}px` : null,
    'font-family': isText && typeof layer.fontFamily === 'string' && FONT_FAMILY.test(layer.fontFamily) ? `"${layer.fontFamily}", sans-serif` : null,
    opacity: typeof layer.opacity === 'number' && layer.opacity >= 0 && layer.opacity < 1 ? ROUND(layer.opacity) : null,
    transform: box.rotation ? `rotate(${ROUND(box.rotation)}deg)` : null,
  };
  const stroke = safeColor(layer.stroke);
  if (stroke && typeof layer.strokeWidth === 'number' && layer.strokeWidth > 0) style.outline = `${ROUND(layer.strokeWidth)}px solid ${stroke}`;
  const children = item.children.map((child) => nodeMarkup(child, box, seen));
  const text = isText && typeof layer.text === 'string' ? escapeXml(layer.text) : '';
  const label = typeof layer.name === 'string' ? ` data-name="${escapeXml(layer.name)}"` : '';
  return {
    html: `<div class="node node-${escapeXml(layer.type)} ${name}"${label}>${text}${children.map((c) => c.html).join('')}</div>`,
    css: rule(`.${name}`, style) + children.map((c) => c.css).join('\n'),
  };
}

const BASE_CSS = [
  'html,body{margin:0;padding:0}',
  'body{font-family:"DejaVu Sans",sans-serif;background:#ffffff}',
  '.site-page{position:relative;margin:0 auto}',
  '.node{position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre-wrap;line-height:1.2}',
].join('\n');

// The body and style sheet of the site: one section per page, sized to
// what it holds.
export function siteParts(doc) {
  const seen = new Set();
  let css = BASE_CSS;
  const sections = doc.pages.map((page) => {
    const tree = layerTree(page.nodes ?? []);
    const boxes = tree.filter((item) => item.layer.visible !== false).map((item) => layerBox(item.layer)).filter(Boolean);
    const left = boxes.length ? Math.min(...boxes.map((b) => b.x)) : 0;
    const top = boxes.length ? Math.min(...boxes.map((b) => b.y)) : 0;
    const width = boxes.length ? Math.max(...boxes.map((b) => b.x + b.width)) - left : 0;
    const height = boxes.length ? Math.max(...boxes.map((b) => b.y + b.height)) - top : 0;
    const nodes = tree.map((item) => nodeMarkup(item, { x: left, y: top }, seen));
    const pageClass = `p-${nodeClass(page.id)}`;
    css += `\n${rule(`.${pageClass}`, { width: `${ROUND(width)}px`, height: `${ROUND(height)}px` })}`;
    for (const node of nodes) if (node.css) css += `\n${node.css}`;
    const title = escapeXml(page.name ?? '');
    return `<section class="site-page ${pageClass}" aria-label="${title}">${nodes.map((n) => n.html).join('')}</section>`;
  });
  return { body: `<main class="site">${sections.join('')}</main>`, css: `${css}\n` };
}

export function siteHtml(doc, body) {
  const title = escapeXml(doc.name || 'Site');
  return `<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<meta name="viewport" content="width=device-width, initial-scale=1">\n<title>${title}</title>\n<link rel="stylesheet" href="styles.css">\n</head>\n<body>\n${body}\n</body>\n</html>\n`;
}

// The archive's entries and name.
export function siteEntries(doc) {
  const { body, css } = siteParts(doc);
  return [{ name: 'index.html', data: siteHtml(doc, body) }, { name: 'styles.css', data: css }];
}

export function siteArchiveName(doc) {
  return `${fileBaseName(doc.name)}-site.zip`;
}
