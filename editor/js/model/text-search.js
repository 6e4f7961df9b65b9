// Finding and replacing text in the text layers of a document.

import { mapPage } from './edits.js';

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Matches in reading order: pages in order, layers top to bottom of the list.
export function findText(doc, query, { limit = 500 } = {}) {
  if (typeof query !== 'string' || query === '') return [];
  const needle = query.toLocaleLowerCase();
  const matches = [];
  for (const page of doc.pages) {
    for (const layer of page.nodes) {
      if (layer.type !== 'text' || typeof layer.text !== 'string') continue;
      const haystack = layer.text.toLocaleLowerCase();
      let at = haystack.indexOf(needle);
      while (at >= 0 && matches.length < limit) {
        matches.push({ pageId: page.id, layerId: layer.id, index: at, text: layer.text });
        at = haystack.indexOf(needle, at + needle.length);
      }
    }
  }
  return matches;
}

// Replaces every match, ignoring case, in all text layers.
export function replaceText(doc, query, replacement) {
  if (typeof query !== 'string' || query === '') return doc;
  const pattern = new RegExp(escapeRegExp(query), 'giu');
  let next = doc;
  for (const page of doc.pages) {
    next = mapPage(next, page.id, (p) => {
      let changed = false;
      const nodes = p.nodes.map((layer) => {
        if (layer.type !== 'text' || typeof layer.text !== 'string') return layer;
        const text = layer.text.replace(pattern, () => replacement);
        if (text === layer.text) return layer;
        changed = true;
        return { ...layer, text };
      });
      return changed ? { ...p, nodes } : p;
    });
  }
  return next;
}
