// Commands that work on the document, the selection and the camera alone.

import { TOOLS } from '../model/tools.js';
import {
  addLayers, addPage, alignLayers, duplicateLayers, groupLayers, moveLayers, nextPageName, patchLayers,
  removeLayers, removePage, reorderLayers, ungroupLayers,
} from '../model/edits.js';
import { createLayer, newCode } from '../model/layers.js';
import { fillColor } from '../model/shapes.js';
import { meshPaint, meshShaderOf } from '../paint/shader-mesh.js';
import { centreOn, fitRect, zoomAt } from '../model/camera.js';
import { layerBounds, unionBounds } from '../model/geometry.js';
import { drawingBounds } from '../export/svg.js';

const FALLBACK_VIEWPORT = { width: 1200, height: 800 };

function viewport(editor) {
  const v = editor.viewport;
  return v.width > 0 && v.height > 0 ? v : FALLBACK_VIEWPORT;
}

// The page point in the middle of the visible canvas.
export function viewCentre(editor) {
  const v = viewport(editor);
  const { zoom, panX, panY } = editor.camera;
  return { x: (v.width / 2 - panX) / zoom, y: (v.height / 2 - panY) / zoom };
}

function selected(editor) {
  return editor.selection.length ? editor.selection : null;
}

function editSelection(editor, fn) {
  const ids = selected(editor);
  if (!ids) return false;
  return editor.commit(fn(editor.doc, editor.pageId, ids));
}

// Layers without a mesh shader fill get one; when all have one, it goes.
function toggleShader(editor) {
  const layers = editor.selectedLayers;
  if (!layers.length) return false;
  const allOn = layers.every((l) => meshShaderOf(l));
  return editSelection(editor, (doc, pageId, ids) => patchLayers(doc, pageId, ids, (l) => {
    if (allOn) {
      const paints = l.paints.filter((p) => !(p && p.type === 'shader'));
      const { paints: _, ...rest } = l;
      return paints.length ? { ...rest, paints } : rest;
    }
    return meshShaderOf(l) ? l : { ...l, paints: [meshPaint(fillColor(l))] };
  }));
}

function normalAngle(degrees) {
  let r = degrees % 360;
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  return r;
}

function rotateBy(editor, delta) {
  return editSelection(editor, (doc, pageId, ids) =>
    patchLayers(doc, pageId, ids, (l) => ({ ...l, rotation: normalAngle((typeof l.rotation === 'number' ? l.rotation : 0) + delta) })));
}

function toggleFlag(editor, key, onValue, offValue) {
  const layers = editor.selectedLayers;
  if (!layers.length) return false;
  const allOn = layers.every((l) => l[key] === onValue);
  return editSelection(editor, (doc, pageId, ids) =>
    patchLayers(doc, pageId, ids, (l) => {
      const next = { ...l };
      if (allOn) {
        if (offValue === undefined) delete next[key]; else next[key] = offValue;
      } else {
        next[key] = onValue;
      }
      return next;
    }));
}

export function insertLayer(editor, type, extra = {}) {
  const centre = viewCentre(editor);
  const layer = createLayer(type, { id: editor.ids.layer(), page: editor.page, x: centre.x, y: centre.y, ...extra });
  return editor.commit(addLayers(editor.doc, editor.pageId, [layer]), { selection: [layer.id] });
}

export function nudge(editor, dx, dy) {
  return editSelection(editor, (doc, pageId, ids) => moveLayers(doc, pageId, ids, dx, dy));
}

function zoomBy(editor, factor) {
  const v = viewport(editor);
  editor.setCamera(zoomAt(editor.camera, factor, v.width / 2, v.height / 2), { jump: true });
}

// Zooms about the middle of the visible canvas to `zoom` (1 is 100 %).
export function zoomTo(editor, zoom) {
  zoomBy(editor, zoom / editor.camera.zoom);
}

function selectionBounds(editor) {
  return unionBounds(editor.selectedLayers.map(layerBounds));
}

function fit(editor, rect, maxZoom) {
  const camera = fitRect(rect, viewport(editor), { maxZoom });
  if (!camera) return false;
  editor.setCamera(camera, { jump: true });
  return true;
}

function goToPage(editor, step) {
  const pages = editor.doc.pages;
  const index = pages.findIndex((p) => p.id === editor.pageId);
  const next = pages[index + step];
  return next ? editor.setPage(next.id) : false;
}

export function editorCommands(editor) {
  return {
    undo: () => editor.undo(),
    redo: () => editor.redo(),
    'select-all': () => { editor.selectAll(); return true; },
    deselect: () => { editor.select([]); return true; },
    delete: () => editSelection(editor, removeLayers),
    duplicate: () => {
      const ids = selected(editor);
      if (!ids) return false;
      const result = duplicateLayers(editor.doc, editor.pageId, ids, () => editor.ids.layer());
      return editor.commit(result.doc, { selection: result.ids });
    },
    group: () => {
      const ids = selected(editor);
      if (!ids) return false;
      const id = editor.ids.layer();
      return editor.commit(groupLayers(editor.doc, editor.pageId, ids, id), { selection: [id] });
    },
    ungroup: () => {
      const ids = selected(editor);
      if (!ids) return false;
      const groups = new Set(ids.filter((id) => editor.page.nodes.find((l) => l.id === id)?.type === 'group'));
      const children = editor.page.nodes.filter((l) => groups.has(l.parentId)).map((l) => l.id);
      return editor.commit(ungroupLayers(editor.doc, editor.pageId, ids), { selection: children });
    },
    page: () => {
      const page = { id: editor.ids.page(), name: nextPageName(editor.doc), nodes: [] };
      if (!editor.commit(addPage(editor.doc, page, editor.pageId))) return false;
      editor.setPage(page.id);
      return true;
    },
    'delete-page': () => editor.commit(removePage(editor.doc, editor.pageId)),
    'next-page': () => goToPage(editor, 1),
    'previous-page': () => goToPage(editor, -1),
    'insert-rectangle': () => insertLayer(editor, 'rectangle'),
    'insert-ellipse': () => insertLayer(editor, 'ellipse'),
    'insert-line': () => insertLayer(editor, 'line'),
    'insert-text': () => insertLayer(editor, 'text'),
    'insert-frame': () => insertLayer(editor, 'frame'),
    'insert-code': () => insertLayer(editor, 'code', { code: newCode() }),
    ...Object.fromEntries(Object.entries(TOOLS).map(([id, tool]) => [id, () => { editor.setTool(tool); return true; }])),
    hide: () => toggleFlag(editor, 'visible', false, undefined),
    lock: () => toggleFlag(editor, 'locked', true, undefined),
    'flip-x': () => toggleFlag(editor, 'flipX', true, undefined),
    'shader-fill': () => toggleShader(editor),
    'flip-y': () => toggleFlag(editor, 'flipY', true, undefined),
    'rotate-left': () => rotateBy(editor, -90),
    'rotate-right': () => rotateBy(editor, 90),
    'rotate-180': () => rotateBy(editor, 180),
    forward: () => editSelection(editor, (d, p, ids) => reorderLayers(d, p, ids, 'forward')),
    backward: () => editSelection(editor, (d, p, ids) => reorderLayers(d, p, ids, 'backward')),
    front: () => editSelection(editor, (d, p, ids) => reorderLayers(d, p, ids, 'front')),
    back: () => editSelection(editor, (d, p, ids) => reorderLayers(d, p, ids, 'back')),
    ...Object.fromEntries(['left', 'center', 'right', 'top', 'middle', 'bottom'].map((edge) =>
      [edge, () => editSelection(editor, (d, p, ids) => alignLayers(d, p, ids, edge))])),
    'zoom-in': () => zoomBy(editor, 1.25),
    'zoom-out': () => zoomBy(editor, 0.8),
    'zoom-100': () => zoomBy(editor, 1 / editor.camera.zoom),
    'zoom-fit': () => fit(editor, drawingBounds(editor.page.nodes), 4),
    'fit-selection': () => fit(editor, selectionBounds(editor), 8),
    'find-selection': () => {
      const rect = selectionBounds(editor);
      if (!rect) return false;
      editor.setCamera(centreOn(editor.camera, { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 }, viewport(editor)), { jump: true });
      return true;
    },
    'previous-viewport': () => editor.previousViewport(),
    'next-viewport': () => editor.nextViewport(),
    ...Object.fromEntries(['grid', 'snap', 'rulers', 'outlines', 'frame-names'].map((id) =>
      [id, () => { editor.togglePref(id); return true; }])),
  };
}
