// Patches between two states of a document. Edits share every unchanged page
// and layer with the state before, so comparing by reference finds what an
// edit changed in time linear in the page's layer count, and the patch holds
// only that: the document's own fields, each changed page's fields, and each
// changed layer or page list as replaced positions (same length) or one splice.

const ABSENT = Symbol('absent');

function isDocument(value) {
  return typeof value === 'object' && value !== null && Array.isArray(value.pages);
}

function changedFields(a, b, skip) {
  const out = [];
  for (const key of new Set([...Object.keys(a), ...Object.keys(b)])) {
    if (key === skip || a[key] === b[key]) continue;
    out.push([key, Object.hasOwn(a, key) ? a[key] : ABSENT, Object.hasOwn(b, key) ? b[key] : ABSENT]);
  }
  return out;
}

function diffList(a, b) {
  if (a.length === b.length) {
    const at = [];
    for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) at.push([i, a[i], b[i]]);
    return { at };
  }
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start += 1;
  let end = 0;
  while (end < a.length - start && end < b.length - start && a[a.length - 1 - end] === b[b.length - 1 - end]) end += 1;
  return { start, removed: a.slice(start, a.length - end), inserted: b.slice(start, b.length - end) };
}

// The patch that turns `a` into `b`.
export function diffDocument(a, b) {
  if (!isDocument(a) || !isDocument(b)) return { whole: [a, b] };
  const patch = { fields: changedFields(a, b, 'pages'), pages: [], pageList: null };
  if (a.pages === b.pages) return patch;
  if (a.pages.length === b.pages.length && a.pages.every((p, i) => p.id === b.pages[i].id)) {
    a.pages.forEach((p, index) => {
      const q = b.pages[index];
      if (p === q) return;
      const nodes = p.nodes === q.nodes ? null : diffList(Array.isArray(p.nodes) ? p.nodes : [], Array.isArray(q.nodes) ? q.nodes : []);
      patch.pages.push({ index, id: p.id, fields: changedFields(p, q, 'nodes'), nodes });
    });
  } else {
    patch.pageList = diffList(a.pages, b.pages);
  }
  return patch;
}

function setFields(target, fields, forward) {
  for (const [key, before, after] of fields) {
    const value = forward ? after : before;
    if (value === ABSENT) delete target[key]; else target[key] = value;
  }
  return target;
}

function applyList(nodes, change, forward) {
  if (change.at) {
    const out = nodes.slice();
    for (const [i, before, after] of change.at) out[i] = forward ? after : before;
    return out;
  }
  const [out, into] = forward ? [change.removed, change.inserted] : [change.inserted, change.removed];
  return nodes.slice(0, change.start).concat(into, nodes.slice(change.start + out.length));
}

// The document the patch leads to from `doc` (forward) or back from it.
export function applyPatch(doc, patch, forward = true) {
  if (patch.whole) return patch.whole[forward ? 1 : 0];
  const next = setFields({ ...doc }, patch.fields, forward);
  if (patch.pageList) {
    next.pages = applyList(doc.pages, patch.pageList, forward);
  } else if (patch.pages.length) {
    next.pages = doc.pages.slice();
    for (const change of patch.pages) {
      const page = setFields({ ...doc.pages[change.index] }, change.fields, forward);
      if (change.nodes) page.nodes = applyList(page.nodes, change.nodes, forward);
      next.pages[change.index] = page;
    }
  }
  return next;
}

// What a patch changed on each page, for views that update by layer id:
// pageId -> {changed: Set of layer ids, moved}. `moved` is true when layers
// kept by the edit changed places in the stack. Null when the pages themselves
// were added, removed or reordered, or the patch replaced the whole document.
export function layerChanges(patch) {
  if (patch.whole || patch.pageList) return null;
  const pages = new Map();
  for (const change of patch.pages) {
    const changed = new Set();
    let moved = false;
    if (change.nodes?.at) {
      for (const [, before, after] of change.nodes.at) {
        if (before?.id !== after?.id) moved = true;
        changed.add(before?.id).add(after?.id);
      }
    } else if (change.nodes) {
      const removed = new Set(change.nodes.removed.map((layer) => layer?.id));
      for (const layer of change.nodes.inserted) if (removed.has(layer?.id)) moved = true;
      for (const id of removed) changed.add(id);
      for (const layer of change.nodes.inserted) changed.add(layer?.id);
    }
    changed.delete(undefined);
    pages.set(change.id, { changed, moved, fields: change.fields.map(([key]) => key) });
  }
  return pages;
}

// Whether a patch can be applied to `doc` (forward, or back): each page it
// names is where it expects, and each list change lies inside its list.
export function patchFits(doc, patch, forward = true) {
  const inside = (list, change) => (change.at
    ? change.at.every(([i]) => i < list.length)
    : change.start + (forward ? change.removed : change.inserted).length <= list.length);
  if (patch.whole) return false;
  if (patch.pageList) return inside(doc.pages, patch.pageList);
  return patch.pages.every((change) => {
    const page = doc.pages[change.index];
    return page?.id === change.id && (!change.nodes || inside(Array.isArray(page.nodes) ? page.nodes : [], change.nodes));
  });
}

// A patch as JSON and back, for storage. A field a state did not have is
// written without its value.
const fieldsToJson = (fields) => fields.map(([key, before, after]) => ({
  k: key, b: before === ABSENT ? undefined : before, a: after === ABSENT ? undefined : after,
}));
const fieldsFromJson = (fields) => fields.map((f) => [f.k, Object.hasOwn(f, 'b') ? f.b : ABSENT, Object.hasOwn(f, 'a') ? f.a : ABSENT]);

export function patchToJson(patch) {
  return {
    fields: fieldsToJson(patch.fields),
    pages: patch.pages.map((change) => ({ ...change, fields: fieldsToJson(change.fields) })),
    pageList: patch.pageList,
  };
}

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const isPage = (value) => isObject(value) && typeof value.id === 'string' && Array.isArray(value.nodes) && value.nodes.every(isObject);
const index = (value) => Number.isInteger(value) && value >= 0;

function storedFields(fields, reserved) {
  if (!Array.isArray(fields)) throw new Error('not a patch');
  return fields.map((f) => {
    if (!isObject(f) || typeof f.k !== 'string' || reserved.includes(f.k)) throw new Error('not a field change');
    if (f.k === 'id' && ((Object.hasOwn(f, 'b') && typeof f.b !== 'string') || (Object.hasOwn(f, 'a') && typeof f.a !== 'string'))) throw new Error('not an id');
    return [f.k, Object.hasOwn(f, 'b') ? f.b : ABSENT, Object.hasOwn(f, 'a') ? f.a : ABSENT];
  });
}

// A stored list change whose items pass `item`.
function storedList(change, item) {
  if (change === null || change === undefined) return null;
  if (!isObject(change)) throw new Error('not a list change');
  if (Array.isArray(change.at)) {
    if (!change.at.every((e) => Array.isArray(e) && e.length === 3 && index(e[0]) && item(e[1]) && item(e[2]))) throw new Error('not a list change');
    return { at: change.at };
  }
  if (!index(change.start) || !Array.isArray(change.removed) || !Array.isArray(change.inserted)
    || !change.removed.every(item) || !change.inserted.every(item)) throw new Error('not a list change');
  return { start: change.start, removed: change.removed, inserted: change.inserted };
}

// A patch read back from storage, checked so that applying it either way
// gives a document the views can show. Throws on anything else.
export function patchFromJson(value) {
  if (!isObject(value) || !Array.isArray(value.pages)) throw new Error('not a patch');
  return {
    fields: storedFields(value.fields, ['pages']),
    pages: value.pages.map((change) => {
      if (!isObject(change) || !index(change.index) || typeof change.id !== 'string') throw new Error('not a page change');
      return { index: change.index, id: change.id, fields: storedFields(change.fields, ['nodes', 'id']), nodes: storedList(change.nodes, isObject) };
    }),
    pageList: storedList(value.pageList, isPage),
  };
}
