// The bundle's two reference catalogues: the Google Fonts families
// (font-catalog.json) and the web platform features with their Baseline
// status (features.json). Both are published data, rebuilt by
// tools/make-catalogs.mjs; the page reads them, never the network.

const GENERIC = { 'sans-serif': 'sans-serif', serif: 'serif', monospace: 'monospace', handwriting: 'cursive', display: 'sans-serif' };

// The families of a catalogue document, each once, keeping only well-formed entries.
export function catalogFamilies(catalog) {
  const list = Array.isArray(catalog?.families) ? catalog.families : [];
  const seen = new Set();
  const out = [];
  for (const entry of list) {
    if (!entry || typeof entry.family !== 'string' || !entry.family || seen.has(entry.family)) continue;
    seen.add(entry.family);
    out.push({ family: entry.family, category: typeof entry.category === 'string' ? entry.category : 'sans-serif' });
  }
  return out;
}

// The CSS generic family to fall back on when a catalogue family is not installed.
export function genericFamily(category) {
  return GENERIC[category] ?? 'sans-serif';
}

// Installed families first, then the catalogue's that are not installed.
export function fontChoices(installed, catalog) {
  const have = new Set(installed);
  return {
    installed: [...have],
    catalog: catalog.filter((entry) => !have.has(entry.family)).map((entry) => entry.family),
  };
}

export function featureList(document) {
  return (Array.isArray(document) ? document : [])
    .filter((f) => f && typeof f.id === 'string' && typeof f.name === 'string');
}

export function baselineLabel(feature) {
  if (feature.baseline === 'high') return 'Widely available';
  if (feature.baseline === 'low') return 'Newly available';
  return 'Limited availability';
}

// Features whose name, id or group contains every word of the query, in list order.
export function searchFeatures(features, query, { limit = 200 } = {}) {
  const words = String(query ?? '').toLocaleLowerCase().split(/\s+/).filter(Boolean);
  const out = [];
  for (const feature of features) {
    const haystack = `${feature.name} ${feature.id} ${feature.group ?? ''}`.toLocaleLowerCase();
    if (words.every((word) => haystack.includes(word))) out.push(feature);
    if (out.length >= limit) break;
  }
  return out;
}

export async function loadCatalog(url, fetchImpl = globalThis.fetch) {
  const response = await fetchImpl(url);
  if (!response.ok) throw new Error(`${url} answered ${response.status}`);
  return response.json();
}
