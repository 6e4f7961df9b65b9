// Main components and their instances. A main is a "component" layer; an
// "instance" layer shows one and names it by componentId (and sourceId), and
// each layer under an instance names the main's layer it stands for
// (sourceId) and its instance (instanceRootId). Copies carry the mains they
// need, pastes bring in the ones the document lacks, and a main still in use
// cannot be cut away from under its instances.

import { withDescendants } from './edits.js';

export const COMPONENTS_PAGE = 'Components';
export const MAIN_IN_USE = 'Instances or other layers still use this main component.';
const REFERENCES = ['componentId', 'sourceId', 'instanceRootId'];

function mainsOf(doc) {
  const mains = new Map();
  for (const page of doc.pages) {
    for (const layer of page.nodes) if (layer.type === 'component' && !mains.has(layer.id)) mains.set(layer.id, page);
  }
  return mains;
}

// The mains (with the layers under them) that `layers` use and do not hold,
// and the mains those use in turn, in page order. A main's own parent stays
// behind.
export function componentDependencies(doc, layers) {
  const mains = mainsOf(doc);
  const held = new Set(layers.map((l) => l.id));
  const wanted = layers.map((l) => l.componentId);
  const found = [];
  while (wanted.length) {
    const id = wanted.pop();
    if (typeof id !== 'string' || held.has(id) || !mains.has(id)) continue;
    const page = mains.get(id);
    const subtree = withDescendants(page.nodes, [id]);
    for (const layer of page.nodes) {
      if (!subtree.has(layer.id) || held.has(layer.id)) continue;
      held.add(layer.id);
      wanted.push(layer.componentId);
      if (layer.id === id && 'parentId' in layer) {
        const { parentId, ...rest } = layer;
        found.push({ ...rest, parentId: null });
      } else {
        found.push(layer);
      }
    }
  }
  return found;
}

// True when cutting `ids` (and what hangs under them) from the page would take
// away a main, or a layer of one, that a layer left behind still refers to.
export function mainInUse(doc, pageId, ids) {
  const page = doc.pages.find((p) => p.id === pageId);
  if (!page) return false;
  const going = withDescendants(page.nodes, ids);
  const mainRoots = page.nodes.filter((l) => going.has(l.id) && l.type === 'component').map((l) => l.id);
  if (!mainRoots.length) return false;
  const mainLayers = withDescendants(page.nodes, mainRoots);
  for (const other of doc.pages) {
    for (const layer of other.nodes) {
      if (other === page && going.has(layer.id)) continue;
      if (mainLayers.has(layer.componentId) || mainLayers.has(layer.sourceId)) return true;
    }
  }
  return false;
}

// Copies of `layers` whose component references that are keys of `ids` now
// name the new ids.
export function remapReferences(layers, ids) {
  return layers.map((layer) => {
    let copy = layer;
    for (const key of REFERENCES) {
      if (typeof layer[key] === 'string' && ids.has(layer[key])) {
        if (copy === layer) copy = { ...layer };
        copy[key] = ids.get(layer[key]);
      }
    }
    return copy;
  });
}

// The document after pasting `layers` (already given fresh ids) onto the page:
// mains they use that the document lacks come from `dependencies` with fresh
// ids, on the "Components" page (made when there is none), and the pasted
// layers refer to those copies. One document, so one undo step.
export function pasteWithComponents(doc, pageId, layers, dependencies, { layer: newLayerId, page: newPageId }) {
  const present = mainsOf(doc);
  for (const l of layers) if (l.type === 'component') present.set(l.id, null);
  const offered = new Map(dependencies.filter((l) => l.type === 'component').map((l) => [l.id, l]));
  const bring = new Set();
  const wanted = layers.map((l) => l.componentId);
  while (wanted.length) {
    const id = wanted.pop();
    if (typeof id !== 'string' || present.has(id) || bring.has(id) || !offered.has(id)) continue;
    bring.add(id);
    const under = withDescendants(dependencies, [id]);
    for (const l of dependencies) if (under.has(l.id)) wanted.push(l.componentId);
  }
  const subtree = withDescendants(dependencies, [...bring]);
  const fresh = new Map();
  for (const l of dependencies) if (subtree.has(l.id) && !fresh.has(l.id)) fresh.set(l.id, newLayerId());
  const mains = remapReferences(dependencies.filter((l) => subtree.has(l.id)), fresh).map((l) => {
    const copy = { ...l, id: fresh.get(l.id) };
    if (typeof l.parentId === 'string' && fresh.has(l.parentId)) copy.parentId = fresh.get(l.parentId);
    else copy.parentId = null;
    return copy;
  });
  const pasted = remapReferences(layers, fresh);
  let pages = doc.pages.map((p) => (p.id === pageId ? { ...p, nodes: [...p.nodes, ...pasted] } : p));
  if (mains.length) {
    const target = pages.find((p) => p.name === COMPONENTS_PAGE);
    if (target) pages = pages.map((p) => (p === target ? { ...p, nodes: [...p.nodes, ...mains] } : p));
    else pages = [...pages, { id: newPageId(), name: COMPONENTS_PAGE, nodes: mains }];
  }
  return { ...doc, pages };
}
