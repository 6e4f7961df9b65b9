// Element helpers: properties and attributes by name, children as nodes or text.

const SVG_NS = 'http://www.w3.org/2000/svg';

function fill(node, attrs, children) {
  for (const [key, value] of Object.entries(attrs ?? {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key.startsWith('on') && typeof value === 'function') node.addEventListener(key.slice(2), value);
    else if (key === 'class') node.setAttribute('class', value);
    else if (key === 'text') node.textContent = value;
    else if (key in node && key !== 'role' && !key.includes('-') && node.namespaceURI !== SVG_NS) node[key] = value;
    else node.setAttribute(key, value === true ? '' : String(value));
  }
  for (const child of [children ?? []].flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

export function h(tag, attrs, children) {
  return fill(document.createElement(tag), attrs, children);
}

export function s(tag, attrs, children) {
  return fill(document.createElementNS(SVG_NS, tag), attrs, children);
}

// DOM nodes from the element descriptions of the model's shapes.
export function fromShape(shape) {
  const node = document.createElementNS(SVG_NS, shape.tag);
  for (const [key, value] of Object.entries(shape.attrs ?? {})) node.setAttribute(key, value);
  for (const child of shape.children ?? []) node.append(fromShape(child));
  if (shape.text !== undefined) node.append(document.createTextNode(shape.text));
  return node;
}

// Text fields, choice lists and anything contenteditable (any value but "false").
export function isEditable(node) {
  return !!(node && node instanceof Element
    && (node.closest('input, textarea, select') || node.isContentEditable || node.closest('[contenteditable]:not([contenteditable="false"])')));
}
