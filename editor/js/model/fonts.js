// Which font families a document uses and which of them the desktop lacks.
// The families of a page are kept per layer array: an edit makes a new array
// for the page it touches only, so the other pages cost nothing again; and
// on that page, only the runs of layers the edit touched are looked through
// again (see `perRun`).

import { perRun } from './layer-runs.js';

const GENERIC = new Set(['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui', 'math', 'emoji']);
const pageFamilies = new WeakMap();
const runFamilies = new WeakMap();

function familiesIn(layers) {
  const families = new Set();
  for (const layer of layers) {
    const family = layer.fontFamily;
    if (typeof family === 'string' && family.trim() && !GENERIC.has(family.trim().toLowerCase())) families.add(family.trim());
  }
  return families;
}

function familiesOf(nodes) {
  let families = pageFamilies.get(nodes);
  if (!families) {
    families = new Set();
    for (const run of perRun(runFamilies, nodes, familiesIn)) for (const family of run) families.add(family);
    pageFamilies.set(nodes, families);
  }
  return families;
}

export function usedFamilies(doc) {
  const used = new Set();
  for (const page of doc.pages) for (const family of familiesOf(page.nodes)) used.add(family);
  return used;
}

// The installed list's names in lower case, per list: the list a page holds
// (thousands of families) stays the same through every edit, and a new list
// comes as a new array, never as the old one changed.
const installedNames = new WeakMap();

// The used families the installed list lacks, sorted; names match as CSS
// matches them, regardless of ASCII case. No list (the desktop did not say)
// means nothing is known to be missing.
export function missingFamilies(doc, installed) {
  if (!Array.isArray(installed)) return [];
  let have = installedNames.get(installed);
  if (!have) {
    have = new Set(installed.filter((f) => typeof f === 'string').map((f) => f.toLowerCase()));
    installedNames.set(installed, have);
  }
  return [...usedFamilies(doc)].filter((f) => !have.has(f.toLowerCase())).sort();
}
