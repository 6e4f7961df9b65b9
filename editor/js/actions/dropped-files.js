// Files dropped on the window, handed over by the desktop: images become
// layers where they were dropped; PDF and ".sketch" files are read by their
// worker, reviewed, and opened as a project; a drop that mixes a project
// with other files is refused whole, since projects open only on their own.

import { addLayers } from '../model/edits.js';
import { createLayer } from '../model/layers.js';
import { base64ToBytes } from '../model/base64.js';
import { placeShapes } from '../model/svg-import.js';
import { designKind, reviewDesignFile } from './design-files.js';
import { viewCentre } from './editor-commands.js';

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

// What a drop brings: the images to import, the design files to review and
// the files left out with the reason, or the refusal of the whole drop.
export function sortDrop(files) {
  const named = (Array.isArray(files) ? files : []).filter((f) => f && typeof f === 'object' && typeof f.name === 'string');
  if (named.some((f) => PROJECT.test(f.name))) return { refused: MIXED_PROJECT, images: [], designs: [], skipped: [] };
  const images = [];
  const designs = [];
  const skipped = [];
  for (const file of named) {
    if (typeof file.error === 'string') skipped.push(`${file.name} (${file.error})`);
    else if (typeof file.data !== 'string') skipped.push(`${file.name} (no data)`);
    else if (IMAGE_TYPES.has(file.type)) images.push(file);
    else if (designKind(file)) designs.push({ kind: designKind(file), file });
    else skipped.push(`${file.name} (only images, PDF and Sketch files can be imported)`);
  }
  return { refused: null, images, designs, skipped };
}

// Each design file in turn: reviewed, then opened as a project.
async function openDesigns({ editor, ui, files }, designs, skipped) {
  let opened = 0;
  for (const { kind, file } of designs) {
    let bytes;
    try {
      bytes = base64ToBytes(file.data);
    } catch {
      skipped.push(`${file.name} (damaged data)`);
      continue;
    }
    const doc = await reviewDesignFile({ editor, ui }, kind, file, bytes);
    if (!doc) continue;
    await files.openNewProject(doc);
    opened += 1;
  }
  return opened;
}

// Imports a drop ({files, x, y}, the point in the window's view, or {files,
// at}, a point of the page): its images as one undoable step, then its
// design files each after review. Resolves to the number of layers added
// and projects opened.
export async function importDrop({ editor, ui, files }, drop) {
  const plan = sortDrop(drop?.files);
  if (plan.refused) {
    ui.notify(plan.refused, { error: true });
    return 0;
  }
  // Files chosen in the import panel come without a point: the middle of the view.
  const pointed = Number.isFinite(drop?.x) && Number.isFinite(drop?.y);
  const at = drop?.at ?? (pointed ? ui.pagePoint(drop.x, drop.y) : viewCentre(editor));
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
  const opened = plan.designs.length ? await openDesigns({ editor, ui, files }, plan.designs, plan.skipped) : 0;
  if (plan.skipped.length) ui.notify(`Not imported: ${plan.skipped.join(', ')}`, { error: true });
  return layers.length + opened;
}
