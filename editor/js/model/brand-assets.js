// A brand's assets are the visible frames at the top of its pages. An export
// takes the assets of the selection (the frames the selected layers sit in),
// of the current page or of every page, and names one PNG file after each.

import { layerBox } from './geometry.js';
import { fileBaseName } from './text.js';

export const ASSET_SCOPES = [['selection', 'Selection'], ['page', 'This page'], ['all', 'All pages']];

export function isAsset(layer) {
  return layer.type === 'frame' && typeof layer.parentId !== 'string' && layer.visible !== false && layerBox(layer) !== null;
}

function pageAssets(page) {
  return page.nodes.filter(isAsset).map((layer) => ({ page, layer }));
}

// The top-level layer each selected layer belongs to (loops end the climb).
function topLevelIds(page, selection) {
  const byId = new Map(page.nodes.map((layer) => [layer.id, layer]));
  const tops = new Set();
  for (const id of selection) {
    let layer = byId.get(id);
    const seen = new Set();
    while (layer && typeof layer.parentId === 'string' && byId.has(layer.parentId) && !seen.has(layer.id)) {
      seen.add(layer.id);
      layer = byId.get(layer.parentId);
    }
    if (layer) tops.add(layer.id);
  }
  return tops;
}

// [{page, layer}] of the assets in `scope`, in page and drawing order.
export function assetsIn(doc, scope, { pageId, selection = [] }) {
  const page = doc.pages.find((p) => p.id === pageId) ?? doc.pages[0];
  switch (scope) {
    case 'all':
      return doc.pages.flatMap(pageAssets);
    case 'page':
      return page ? pageAssets(page) : [];
    case 'selection': {
      if (!page || selection.length === 0) return [];
      const tops = topLevelIds(page, selection);
      return pageAssets(page).filter((asset) => tops.has(asset.layer.id));
    }
    default:
      throw new Error(`Unknown asset scope: ${scope}`);
  }
}

export function assetCountLabel(count) {
  return `Export ${count} asset${count === 1 ? '' : 's'}`;
}

// A PNG file name per asset, after its layer; names that would clash
// (also by letter case, for case-insensitive disks) get " 2", " 3"...
export function assetFileNames(assets) {
  const taken = new Set();
  return assets.map(({ layer }) => {
    const base = fileBaseName(layer.name, 'Asset');
    let name = `${base}.png`;
    for (let n = 2; taken.has(name.toLowerCase()); n += 1) name = `${base} ${n}.png`;
    taken.add(name.toLowerCase());
    return name;
  });
}

// The manifest that travels with the pictures: which file is which layer.
export function assetManifest(doc, entries) {
  return {
    document: { id: doc.id, name: doc.name },
    assets: entries.map(({ file, page, layer, width, height }) => ({
      file, name: layer.name ?? '', layerId: layer.id, page: page.name ?? '', width, height,
    })),
  };
}
