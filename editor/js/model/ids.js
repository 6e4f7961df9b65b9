// Identifier sources. Documents get UUIDs; pages and layers get short random
// ids, checked against the ids the current document already uses.

function usedBy(doc, id) {
  return !!doc && doc.pages.some((page) => page.id === id || page.nodes.some((layer) => layer.id === id));
}

export function randomIds(currentDocument = () => null) {
  const fresh = (prefix) => {
    for (;;) {
      const id = `${prefix}-${crypto.randomUUID().slice(0, 8)}`;
      if (!usedBy(currentDocument(), id)) return id;
    }
  };
  return {
    document: () => crypto.randomUUID(),
    page: () => fresh('page'),
    layer: () => fresh('layer'),
  };
}

// A predictable source for tests.
export function counterIds(start = 1) {
  let n = start;
  return {
    document: () => `doc-${n++}`,
    page: () => `page-${n++}`,
    layer: () => `layer-${n++}`,
  };
}
