// The editor's clipboard content: a "zorla-clipboard" envelope carrying the
// copied layers as a one-page project, plus SVG and plain-text renderings for
// other programs. Main components that copied instances use travel along as
// a second page. Pasting gives the layers fresh ids.

import { PROJECT_FORMAT, PROJECT_VERSION } from './document.js';
import { withDescendants } from './edits.js';
import { COMPONENTS_PAGE, componentDependencies, remapReferences } from './components.js';

export const CLIPBOARD_FORMAT = 'zorla-clipboard';
const MAX_LAYERS = 20000;
const MAX_BYTES = 20_000_000;

function copiedLayers(page, ids) {
  const keep = withDescendants(page.nodes, ids);
  const roots = [];
  const layers = page.nodes.filter((layer) => keep.has(layer.id)).map((layer) => {
    if (typeof layer.parentId === 'string' && keep.has(layer.parentId)) return layer;
    roots.push(layer.id);
    if (typeof layer.parentId !== 'string') return layer;
    const { parentId, ...rest } = layer;
    return rest;
  });
  return { layers, roots };
}

export function plainText(layers) {
  const texts = layers.filter((l) => l.type === 'text' && typeof l.text === 'string' && l.text).map((l) => l.text);
  if (texts.length) return texts.join('\n');
  return layers.map((l) => (typeof l.name === 'string' ? l.name : l.type)).join('\n');
}

// A layer copy as the envelope and plain text the desktop clipboard takes
// (the SVG beside them is the exporter's), or null when nothing is copied.
export function copiedContent(doc, page, ids) {
  const { layers, roots } = copiedLayers(page, ids);
  if (roots.length === 0) return null;
  const pages = [{ id: page.id, name: page.name, nodes: layers }];
  const mains = componentDependencies(doc, layers);
  if (mains.length) pages.push({ id: `${page.id}-components`, name: COMPONENTS_PAGE, nodes: mains });
  const envelope = {
    format: CLIPBOARD_FORMAT,
    version: 1,
    project: {
      format: PROJECT_FORMAT,
      version: PROJECT_VERSION,
      id: doc.id,
      name: doc.name,
      pages,
    },
    roots,
  };
  return {
    nodes: JSON.stringify(envelope),
    text: plainText(layers.filter((l) => roots.includes(l.id))),
  };
}

// Reads an envelope; returns {layers, roots, dependencies} (the first page's
// layers, and the mains of the pages after it) or throws with the reason.
export function parseClipboard(text) {
  if (typeof text !== 'string' || text.length > MAX_BYTES) throw new Error('Invalid Zorla clipboard data.');
  const envelope = JSON.parse(text);
  const project = envelope?.project;
  if (envelope?.format !== CLIPBOARD_FORMAT || envelope.version !== 1 || project?.format !== PROJECT_FORMAT
      || !Array.isArray(project.pages) || project.pages.length === 0
      || !Array.isArray(envelope.roots) || envelope.roots.length === 0
      || !envelope.roots.every((id) => typeof id === 'string')) {
    throw new Error('Invalid Zorla clipboard data.');
  }
  let count = 0;
  for (const page of project.pages) {
    if (!page || !Array.isArray(page.nodes) || !page.nodes.every((l) => l && typeof l === 'object' && !Array.isArray(l))) {
      throw new Error('Invalid clipboard layers.');
    }
    count += page.nodes.length;
  }
  if (count > MAX_LAYERS) throw new Error('Clipboard exceeds 20,000 layers.');
  const [first, ...rest] = project.pages;
  return { layers: first.nodes, roots: envelope.roots, dependencies: rest.flatMap((page) => page.nodes) };
}

// Copies ready to add to a page: new ids, parents remapped, the copied top
// layers moved by (dx, dy) together with their children; references to
// copied layers (parents, mains, instances) follow the copies. Returns the
// layers and the ids of the new top layers.
export function layersForPaste({ layers, roots }, newId, dx = 0, dy = 0) {
  const ids = new Map();
  for (const layer of layers) if (typeof layer.id === 'string' && !ids.has(layer.id)) ids.set(layer.id, newId());
  const pasted = remapReferences(layers, ids).map((layer) => {
    const copy = { ...layer, id: ids.get(layer.id) ?? newId() };
    if (typeof layer.parentId === 'string') {
      if (ids.has(layer.parentId)) copy.parentId = ids.get(layer.parentId);
      else delete copy.parentId;
    }
    if (typeof copy.x === 'number') copy.x += dx;
    if (typeof copy.y === 'number') copy.y += dy;
    return copy;
  });
  const topIds = roots.filter((id) => ids.has(id)).map((id) => ids.get(id));
  return { layers: pasted, ids: topIds };
}
