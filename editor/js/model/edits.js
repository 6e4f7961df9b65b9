// Pure edits of a document. Each takes a document and returns a new one;
// layers are addressed by id on one page.

import { layerBounds, unionBounds } from './geometry.js';

// A document with one page replaced by fn(page); the same document when fn
// changes nothing, so that a no-op is never recorded as an edit.
export function mapPage(doc, pageId, fn) {
  let changed = false;
  const pages = doc.pages.map((page) => {
    if (page.id !== pageId) return page;
    const next = fn(page);
    if (next !== page) changed = true;
    return next;
  });
  return changed ? { ...doc, pages } : doc;
}

// The ids given plus every layer that hangs under one of them.
export function withDescendants(nodes, ids) {
  const result = new Set(ids);
  let grew = true;
  while (grew) {
    grew = false;
    for (const layer of nodes) {
      if (!result.has(layer.id) && typeof layer.parentId === 'string' && result.has(layer.parentId)) {
        result.add(layer.id);
        grew = true;
      }
    }
  }
  return result;
}

export function addLayers(doc, pageId, layers) {
  return mapPage(doc, pageId, (page) => ({ ...page, nodes: [...page.nodes, ...layers] }));
}

export function patchLayers(doc, pageId, ids, patch) {
  const wanted = new Set(ids);
  const apply = typeof patch === 'function' ? patch : (layer) => ({ ...layer, ...patch });
  return mapPage(doc, pageId, (page) => ({
    ...page,
    nodes: page.nodes.map((layer) => (wanted.has(layer.id) ? apply(layer) : layer)),
  }));
}

export function removeLayers(doc, pageId, ids) {
  return mapPage(doc, pageId, (page) => {
    const gone = withDescendants(page.nodes, ids);
    return { ...page, nodes: page.nodes.filter((layer) => !gone.has(layer.id)) };
  });
}

// Moves layers and everything under them; positions are page coordinates,
// so children move by the same amount as their parent.
export function moveLayers(doc, pageId, ids, dx, dy) {
  if (dx === 0 && dy === 0) return doc;
  return mapPage(doc, pageId, (page) => {
    const moving = withDescendants(page.nodes, ids);
    return {
      ...page,
      nodes: page.nodes.map((layer) => {
        if (!moving.has(layer.id) || typeof layer.x !== 'number' || typeof layer.y !== 'number') return layer;
        return { ...layer, x: layer.x + dx, y: layer.y + dy };
      }),
    };
  });
}

// Copies of the layers (with their children), offset, on top of the page.
// Returns the new document and the ids of the copied top layers.
export function duplicateLayers(doc, pageId, ids, newId, offset = 16) {
  const page = doc.pages.find((p) => p.id === pageId);
  if (!page) return { doc, ids: [] };
  const copying = withDescendants(page.nodes, ids);
  const renamed = new Map();
  for (const layer of page.nodes) if (copying.has(layer.id)) renamed.set(layer.id, newId());
  const copies = page.nodes.filter((layer) => copying.has(layer.id)).map((layer) => {
    const copy = { ...layer, id: renamed.get(layer.id) };
    if (typeof layer.parentId === 'string' && renamed.has(layer.parentId)) copy.parentId = renamed.get(layer.parentId);
    if (typeof copy.x === 'number') copy.x += offset;
    if (typeof copy.y === 'number') copy.y += offset;
    return copy;
  });
  // A given layer whose parent is copied too comes along under that parent.
  const tops = page.nodes
    .filter((layer) => ids.includes(layer.id) && !renamed.has(layer.parentId))
    .map((layer) => renamed.get(layer.id));
  return { doc: addLayers(doc, pageId, copies), ids: tops };
}

// Stacking among siblings follows the order of the page's layer list.
export function reorderLayers(doc, pageId, ids, how) {
  const wanted = new Set(ids);
  return mapPage(doc, pageId, (page) => {
    let nodes = [...page.nodes];
    if (how === 'front') {
      nodes = [...nodes.filter((l) => !wanted.has(l.id)), ...nodes.filter((l) => wanted.has(l.id))];
    } else if (how === 'back') {
      nodes = [...nodes.filter((l) => wanted.has(l.id)), ...nodes.filter((l) => !wanted.has(l.id))];
    } else {
      const sibling = (a, b) => (a.parentId ?? null) === (b.parentId ?? null);
      const step = how === 'forward' ? 1 : -1;
      const order = nodes.map((_, i) => i);
      if (step === 1) order.reverse();
      for (const i of order) {
        if (!wanted.has(nodes[i].id)) continue;
        let j = i + step;
        while (j >= 0 && j < nodes.length && !sibling(nodes[i], nodes[j])) j += step;
        if (j < 0 || j >= nodes.length || wanted.has(nodes[j].id)) continue;
        const [layer] = nodes.splice(i, 1);
        nodes.splice(j, 0, layer);
      }
    }
    return nodes.every((layer, i) => layer === page.nodes[i]) ? page : { ...page, nodes };
  });
}

const ALIGN = {
  left: (b, r) => [r.x - b.x, 0],
  center: (b, r) => [r.x + r.width / 2 - (b.x + b.width / 2), 0],
  right: (b, r) => [r.x + r.width - (b.x + b.width), 0],
  top: (b, r) => [0, r.y - b.y],
  middle: (b, r) => [0, r.y + r.height / 2 - (b.y + b.height / 2)],
  bottom: (b, r) => [0, r.y + r.height - (b.y + b.height)],
};

// Aligns each layer to the bounds of the whole selection.
export function alignLayers(doc, pageId, ids, edge) {
  const page = doc.pages.find((p) => p.id === pageId);
  if (!page || !ALIGN[edge] || ids.length < 2) return doc;
  const layers = page.nodes.filter((l) => ids.includes(l.id));
  const reference = unionBounds(layers.map(layerBounds));
  if (!reference) return doc;
  let next = doc;
  for (const layer of layers) {
    const bounds = layerBounds(layer);
    if (!bounds) continue;
    const [dx, dy] = ALIGN[edge](bounds, reference);
    next = moveLayers(next, pageId, [layer.id], Math.round(dx * 100) / 100, Math.round(dy * 100) / 100);
  }
  return next;
}

export function addPage(doc, page, afterId = null) {
  const index = afterId ? doc.pages.findIndex((p) => p.id === afterId) : -1;
  const pages = [...doc.pages];
  pages.splice(index >= 0 ? index + 1 : pages.length, 0, page);
  return { ...doc, pages };
}

export function removePage(doc, pageId) {
  if (doc.pages.length <= 1) return doc;
  return { ...doc, pages: doc.pages.filter((p) => p.id !== pageId) };
}

export function renamePage(doc, pageId, name) {
  return mapPage(doc, pageId, (page) => ({ ...page, name }));
}

export function nextPageName(doc) {
  let n = doc.pages.length + 1;
  const names = new Set(doc.pages.map((p) => p.name));
  while (names.has(`Page ${n}`)) n += 1;
  return `Page ${n}`;
}

// Gathers the layers into a new group layer `groupId` that takes the place of
// the front-most of them and spans their bounds. Layers under a chosen one
// stay under it; the group joins the first chosen layer's parent.
export function groupLayers(doc, pageId, ids, groupId) {
  return mapPage(doc, pageId, (page) => {
    const chosen = new Set(ids);
    const tops = page.nodes.filter((l) => chosen.has(l.id) && !(typeof l.parentId === 'string' && chosen.has(l.parentId)));
    if (!tops.length) return page;
    const bounds = unionBounds(tops.map(layerBounds));
    const parentId = typeof tops[0].parentId === 'string' ? tops[0].parentId : null;
    const count = page.nodes.filter((l) => l.type === 'group').length;
    const group = {
      id: groupId, type: 'group', name: `Group ${count + 1}`, parentId,
      x: bounds?.x ?? 0, y: bounds?.y ?? 0, width: bounds?.width ?? 0, height: bounds?.height ?? 0,
      visible: true, locked: false,
    };
    const topIds = new Set(tops.map((l) => l.id));
    const last = page.nodes.findLastIndex((l) => topIds.has(l.id));
    const nodes = [];
    page.nodes.forEach((layer, index) => {
      nodes.push(topIds.has(layer.id) ? { ...layer, parentId: groupId } : layer);
      if (index === last) nodes.push(group);
    });
    return { ...page, nodes };
  });
}

// Dissolves the chosen group layers: their children move up to the group's
// own parent, in the group's place.
export function ungroupLayers(doc, pageId, ids) {
  return mapPage(doc, pageId, (page) => {
    const groups = new Map(page.nodes.filter((l) => ids.includes(l.id) && l.type === 'group').map((g) => [g.id, g]));
    if (!groups.size) return page;
    const nodes = page.nodes
      .filter((l) => !groups.has(l.id))
      .map((l) => (groups.has(l.parentId) ? { ...l, parentId: groups.get(l.parentId).parentId ?? null } : l));
    return { ...page, nodes };
  });
}
