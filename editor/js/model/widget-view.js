// A widget's view: the tree its code proposes (stacks, texts and buttons),
// checked, laid out in the widget's box and drawn as the element
// descriptions every other layer uses, so the canvas and the exports show
// the same thing. Buttons come back with their boxes for the canvas's
// overlay controls. A view comes from package code or from a project file:
// both are outside input, so it is checked each time it is read.

import { safeColor } from './color.js';
import { isPlainObject } from './document.js';

const MAX_NODES = 200;
const MAX_DEPTH = 12;
const MAX_CHILDREN = 50;
const BUTTON_HEIGHT = 28;
const LINE = 1.3;
const FONT = 'DejaVu Sans, sans-serif';

const between = (value, min, max, fallback) => (typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : fallback);
const shortText = (value, max) => (typeof value === 'string' ? value.slice(0, max) : typeof value === 'number' && Number.isFinite(value) ? String(value).slice(0, max) : '');

// The checked copy of a proposed view, or null when it is not one.
export function checkView(value) {
  let count = 0;
  const visit = (node, depth) => {
    count += 1;
    if (!isPlainObject(node) || count > MAX_NODES || depth > MAX_DEPTH) return null;
    const grow = node.grow === true;
    switch (node.type) {
      case 'stack': {
        if (node.children !== undefined && !Array.isArray(node.children)) return null;
        const children = [];
        for (const child of (node.children ?? []).slice(0, MAX_CHILDREN)) {
          const checked = visit(child, depth + 1);
          if (!checked) return null;
          children.push(checked);
        }
        return {
          type: 'stack', direction: node.direction === 'horizontal' ? 'horizontal' : 'vertical',
          padding: between(node.padding, 0, 200, 0), gap: between(node.gap, 0, 200, 0),
          fill: safeColor(node.fill), radius: between(node.radius, 0, 200, 0), grow, children,
        };
      }
      case 'text':
        return {
          type: 'text', text: shortText(node.text, 500), fontSize: between(node.fontSize, 6, 96, 14), bold: node.bold === true,
          color: safeColor(node.color) ?? '#1f2430', opacity: between(node.opacity, 0, 1, 1), grow,
        };
      case 'button': {
        const label = shortText(node.label, 60).trim();
        const action = shortText(node.action, 60);
        return label && action ? { type: 'button', label, action, grow } : null;
      }
      default:
        return null;
    }
  };
  return visit(value, 0);
}

// The width a node asks for before growing.
function natural(node) {
  switch (node.type) {
    case 'text': return node.text.length * node.fontSize * 0.6;
    case 'button': return node.label.length * 7 + 24;
    default: {
      const inner = node.children.map(natural);
      const sum = node.direction === 'horizontal' ? inner.reduce((a, b) => a + b, 0) + node.gap * Math.max(0, inner.length - 1) : Math.max(0, ...inner);
      return sum + node.padding * 2;
    }
  }
}

function heightOf(node, width) {
  switch (node.type) {
    case 'text': return node.fontSize * LINE;
    case 'button': return BUTTON_HEIGHT;
    default: {
      const inner = innerWidth(node, width);
      const heights = node.children.map((child, i) => heightOf(child, inner[i]));
      const content = node.direction === 'horizontal'
        ? Math.max(0, ...heights)
        : heights.reduce((a, b) => a + b, 0) + node.gap * Math.max(0, heights.length - 1);
      return content + node.padding * 2;
    }
  }
}

// The width each child of a stack gets out of `width`.
function innerWidth(stack, width) {
  const room = Math.max(0, width - stack.padding * 2);
  if (stack.direction !== 'horizontal') return stack.children.map(() => room);
  const wants = stack.children.map(natural);
  const growing = stack.children.filter((c) => c.grow).length;
  const left = room - stack.gap * Math.max(0, stack.children.length - 1) - stack.children.reduce((sum, c, i) => sum + (c.grow ? 0 : wants[i]), 0);
  return stack.children.map((c, i) => (c.grow ? Math.max(0, left / growing) : wants[i]));
}

const r = (v) => String(Math.round(v * 100) / 100);

function textElement(text, x, y, { size, bold, color, opacity, anchor }) {
  const attrs = { 'font-size': r(size), 'font-family': FONT, fill: color, opacity: r(opacity) };
  if (bold) attrs['font-weight'] = '700';
  if (anchor) attrs['text-anchor'] = anchor;
  return { tag: 'text', attrs, children: [{ tag: 'tspan', attrs: { x: r(x), y: r(y) }, text }] };
}

// The drawing of a checked view in a box of `width` × `height`, and its
// buttons' boxes ({label, action, x, y, width, height}) in the same space.
export function layoutView(view, width, height) {
  const elements = [];
  const buttons = [];
  const background = view && view.type === 'stack' ? view.fill : null;
  elements.push({ tag: 'rect', attrs: { width: r(width), height: r(height), rx: '8', fill: background ?? '#ffffff', stroke: '#c8ccd4', 'stroke-width': '1' } });
  const place = (node, x, y, w, top) => {
    if (node.type === 'text') {
      elements.push(textElement(node.text, x, y + node.fontSize, { size: node.fontSize, bold: node.bold, color: node.color, opacity: node.opacity }));
    } else if (node.type === 'button') {
      elements.push({ tag: 'rect', attrs: { x: r(x), y: r(y), width: r(w), height: r(BUTTON_HEIGHT), rx: '6', fill: '#ffffff', stroke: '#8a8f98', 'stroke-width': '1' } });
      elements.push(textElement(node.label, x + w / 2, y + BUTTON_HEIGHT / 2 + 4.5, { size: 13, bold: false, color: '#1f2430', opacity: 1, anchor: 'middle' }));
      buttons.push({ label: node.label, action: node.action, x, y, width: w, height: BUTTON_HEIGHT });
    } else {
      if (!top && node.fill) {
        const attrs = { x: r(x), y: r(y), width: r(w), height: r(heightOf(node, w)), fill: node.fill };
        if (node.radius) attrs.rx = r(node.radius);
        elements.push({ tag: 'rect', attrs });
      }
      const widths = innerWidth(node, w);
      let cx = x + node.padding;
      let cy = y + node.padding;
      node.children.forEach((child, i) => {
        const ch = heightOf(child, widths[i]);
        place(child, cx, cy, widths[i], false);
        if (node.direction === 'horizontal') cx += widths[i] + node.gap;
        else cy += ch + node.gap;
      });
    }
  };
  if (view) place(view, 0, 0, width, true);
  return { elements, buttons };
}

// A checked view per stored view: layers are never changed in place, so a
// widget redrawn for another reason is not checked again.
const checkedViews = new WeakMap();
export function storedView(layer) {
  const view = isPlainObject(layer.widget) ? layer.widget.view : null;
  if (!isPlainObject(view)) return null;
  if (!checkedViews.has(view)) checkedViews.set(view, checkView(view));
  return checkedViews.get(view);
}

// A widget layer's own drawing: its last view in its box, or in outline
// mode the box alone.
export function widgetShape(layer, { width, height }, outlines) {
  if (outlines) return { tag: 'rect', attrs: { width: r(width), height: r(height), fill: 'none', stroke: '#8a8f98', 'stroke-width': '1', 'vector-effect': 'non-scaling-stroke' } };
  return { tag: 'g', attrs: { 'data-widget': '' }, children: layoutView(storedView(layer), width, height).elements };
}
