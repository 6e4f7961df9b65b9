// Files dropped on the window, handed over by the desktop: images become
// layers where they were dropped; a drop that mixes a project with other
// files is refused whole, since projects open only on their own.

import { addLayers } from '../model/edits.js';
import { createLayer } from '../model/layers.js';
import { base64ToBytes } from '../model/base64.js';
import { placeShapes } from '../model/svg-import.js';

export const MIXED_PROJECT =
  'Nothing was opened or imported: the drop holds at least one project among other files. Drop projects on their own to open them.';
const PROJECT = /\.(ixa|fig)$/i;
const IMAGE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/svg+xml']);
// Each further image of one drop lands this far below and right of the last.
const STEP = 24;
// A layer is named by its file, with the extension of what it holds (a TIFF
// arrives as PNG).
const EXTENSIONS = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp', 'image/svg+xml': 'svg' };

export function droppedName(file) {
  const base = file.name.replace(/\.[^.]*$/, '') || file.name;
  return `${base}.${EXTENSIONS[file.type]}`;
}

// An SVG goes through the import review: its editable layers centred on the
// point, the picture as one image, or nothing when the review is cancelled.
async function svgLayers({ editor, ui }, file, at, scratch) {
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(base64ToBytes(file.data));
  } catch {
    return null;
  }
  const choice = await ui.reviewSvgImport(text);
  if (!choice) return [];
  if (!choice.editable || !choice.shapes?.length) return null;
  return placeShapes(choice.shapes, at).map(({ type, x, y, ...rest }) => {
    const layer = createLayer(type, { id: editor.ids.layer(), page: scratch, x: x + rest.width / 2, y: y + rest.height / 2, ...rest });
    scratch.nodes.push(layer);
    return layer;
  });
}

// What a drop brings: the images to import and the files left out with the
// reason, or the refusal of the whole drop.
export function sortDrop(files) {
  const named = (Array.isArray(files) ? files : []).filter((f) => f && typeof f === 'object' && typeof f.name === 'string');
  if (named.some((f) => PROJECT.test(f.name))) return { refused: MIXED_PROJECT, images: [], skipped: [] };
  const images = [];
  const skipped = [];
  for (const file of named) {
    if (typeof file.error === 'string') skipped.push(`${file.name} (${file.error})`);
    else if (IMAGE_TYPES.has(file.type) && typeof file.data === 'string') images.push(file);
    else skipped.push(`${file.name} (only images can be imported)`);
  }
  return { refused: null, images, skipped };
}

// Imports a drop ({files, x, y}, the point in the window's view, or {files,
// at}, a point of the page) as one undoable step; resolves to the number of
// layers added.
export async function importDrop({ editor, ui }, drop) {
  const plan = sortDrop(drop?.files);
  if (plan.refused) {
    ui.notify(plan.refused, { error: true });
    return 0;
  }
  const at = drop?.at ?? ui.pagePoint(Number(drop?.x) || 0, Number(drop?.y) || 0);
  // Named on from the image layers already on the page.
  const scratch = { nodes: [...editor.page.nodes] };
  const layers = [];
  for (const file of plan.images) {
    if (file.type === 'image/svg+xml') {
      const editable = await svgLayers({ editor, ui }, file, at, scratch);
      if (editable) {
        layers.push(...editable);
        continue;
      }
    }
    const url = `data:${file.type};base64,${file.data}`;
    const size = await ui.imageSize(url);
    if (!size) {
      plan.skipped.push(`${file.name} (not a readable image)`);
      continue;
    }
    const offset = layers.length * STEP;
    const layer = createLayer('image', { id: editor.ids.layer(), page: scratch, x: at.x + offset, y: at.y + offset, image: url, ...size });
    layer.name = droppedName(file);
    scratch.nodes.push(layer);
    layers.push(layer);
  }
  if (layers.length) editor.commit(addLayers(editor.doc, editor.pageId, layers), { selection: layers.map((l) => l.id) });
  if (plan.skipped.length) ui.notify(`Not imported: ${plan.skipped.join(', ')}`, { error: true });
  return layers.length;
}
