// The editor's state: the document with its history, the page shown, the
// selection, the camera and the view preferences. It knows nothing about the
// screen or the desktop; views and the bridge subscribe to its changes.

import { History } from './history.js';
import { CameraHistory, initialCamera, sameCamera } from './camera.js';
import { findPage, namedAfterFile } from './document.js';
import { layerChanges } from './patch.js';

// The ids of a layer list, computed once per list: lists are never changed in place.
const idSets = new WeakMap();
export function layerIds(nodes) {
  let ids = idSets.get(nodes);
  if (!ids) {
    ids = new Set(nodes.map((layer) => layer.id));
    idSets.set(nodes, ids);
  }
  return ids;
}

// The ids that name a layer in the list. A few are looked for directly, so a
// click after an edit costs no set of the whole page.
function presentIds(nodes, ids) {
  if (ids.length === 0) return [];
  if (ids.length > 8 || idSets.has(nodes)) {
    const present = layerIds(nodes);
    return ids.filter((id) => present.has(id));
  }
  return ids.filter((id) => nodes.some((layer) => layer.id === id));
}

// Command ids that show a check mark in the menus.
export const CHECKABLE = ['grid', 'snap', 'rulers', 'outlines', 'frame-names', 'section-names',
  'canvas-scrollbars', 'overview-minimap', 'live-context-blocked'];

export class Editor {
  #history;
  #pageId;
  #selection = [];
  #camera = initialCamera;
  #cameraHistory = new CameraHistory();
  #viewport = { width: 0, height: 0 };
  #prefs;
  #editing = false;
  #dialog = false;
  #placeholder = false;
  #listeners = new Set();
  #selected = null;

  // `history` ({steps, savedAt}) brings back undo steps kept from an earlier page.
  constructor(doc, { dirty = false, placeholder = false, prefs = [], ids, history = {} } = {}) {
    this.ids = ids;
    this.#history = new History(doc, { dirty, steps: history.steps, savedAt: history.savedAt });
    this.#pageId = doc.pages[0].id;
    this.#placeholder = placeholder;
    this.#prefs = new Set(prefs.filter((id) => CHECKABLE.includes(id)));
  }

  subscribe(listener) {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  #emit(change) {
    for (const listener of [...this.#listeners]) listener(change);
  }

  get doc() { return this.#history.present; }
  get version() { return this.#history.version; }
  get revision() { return this.#history.revision; }
  get dirty() { return this.#history.dirty; }
  get canUndo() { return this.#history.canUndo; }
  get canRedo() { return this.#history.canRedo; }
  // The patch of the last commit, undo or redo (see History).
  get lastChange() { return this.#history.lastChange; }
  undoSteps(count) { return this.#history.undoSteps(count); }
  get placeholder() { return this.#placeholder; }
  get pageId() { return this.#pageId; }
  get page() { return findPage(this.doc, this.#pageId); }
  get selection() { return this.#selection; }
  get camera() { return this.#camera; }
  get viewport() { return this.#viewport; }
  get canPreviousViewport() { return this.#cameraHistory.canGoBack; }
  get canNextViewport() { return this.#cameraHistory.canGoForward; }
  get editing() { return this.#editing; }
  get dialog() { return this.#dialog; }
  get prefs() { return new Set(this.#prefs); }

  // Worked out once per selection and layer list: views ask for it often.
  get selectedLayers() {
    const nodes = this.page.nodes;
    if (this.#selected?.nodes !== nodes || this.#selected.selection !== this.#selection) {
      const wanted = new Set(this.#selection);
      this.#selected = { nodes, selection: this.#selection, layers: wanted.size ? nodes.filter((layer) => wanted.has(layer.id)) : [] };
    }
    return this.#selected.layers.slice();
  }

  // Shows another project: the history starts again.
  load(doc, { dirty = false, placeholder = false } = {}) {
    this.#history.reset(doc, { dirty });
    this.#placeholder = placeholder;
    this.#pageId = doc.pages[0].id;
    this.#selection = [];
    this.#cameraHistory.clear();
    this.#emit({ document: true, selection: true, page: true, loaded: true });
  }

  // Makes an edit. The selection may be given for the new state.
  commit(doc, { selection, merge = null } = {}) {
    if (!this.#history.commit(doc, merge)) return false;
    this.#afterDocumentChange({ edit: 'commit', merge }, selection);
    return true;
  }

  undo() {
    if (!this.#history.undo()) return false;
    this.#afterDocumentChange({ edit: 'undo' });
    return true;
  }

  redo() {
    if (!this.#history.redo()) return false;
    this.#afterDocumentChange({ edit: 'redo' });
    return true;
  }

  // Names a document without a name of its own after its file: not an edit,
  // so neither undone nor unsaved. True when the name changed.
  adoptFileName(fileName) {
    if (this.#placeholder) return false;
    const named = namedAfterFile(this.doc, fileName);
    if (named === this.doc) return false;
    this.#history.rename(named.name);
    this.#emit({ document: true, layers: new Map() });
    return true;
  }

  markSaved(version) {
    const wasDirty = this.dirty;
    this.#history.markSaved(version);
    if (wasDirty !== this.dirty) this.#emit({ document: true, saved: true, layers: new Map() });
  }

  // `how` tells subscribers which history step this was ({edit, merge}).
  #afterDocumentChange(how, selection) {
    let page = this.page;
    let pageChanged = false;
    if (!page) {
      this.#pageId = this.doc.pages[0].id;
      page = this.page;
      pageChanged = true;
    }
    this.#selection = presentIds(page.nodes, selection ?? this.#selection);
    // Views update the layers named here by id; null asks them to redraw.
    const last = this.#history.lastChange;
    this.#emit({ ...how, document: true, selection: true, page: pageChanged, layers: last ? layerChanges(last) : null });
  }

  setPage(pageId) {
    if (pageId === this.#pageId || !findPage(this.doc, pageId)) return false;
    this.#pageId = pageId;
    this.#selection = [];
    this.#emit({ page: true, selection: true });
    return true;
  }

  select(ids) {
    const next = presentIds(this.page.nodes, [...new Set(ids)]);
    if (next.length === this.#selection.length && next.every((id, i) => id === this.#selection[i])) return;
    this.#selection = next;
    this.#emit({ selection: true });
  }

  // Hidden and locked layers are left out: they cannot be picked on the canvas either.
  selectAll() {
    this.select(this.page.nodes.filter((l) => l.visible !== false && l.locked !== true && typeof l.parentId !== 'string')
      .map((l) => l.id));
  }

  setCamera(camera, { jump = false } = {}) {
    if (sameCamera(camera, this.#camera)) return;
    if (jump) this.#cameraHistory.record(this.#camera);
    this.#camera = camera;
    this.#emit({ camera: true });
  }

  previousViewport() {
    const camera = this.#cameraHistory.back(this.#camera);
    if (!camera) return false;
    this.#camera = camera;
    this.#emit({ camera: true });
    return true;
  }

  nextViewport() {
    const camera = this.#cameraHistory.forward(this.#camera);
    if (!camera) return false;
    this.#camera = camera;
    this.#emit({ camera: true });
    return true;
  }

  setViewport(width, height) {
    this.#viewport = { width, height };
  }

  setPref(id, on) {
    if (!CHECKABLE.includes(id) || this.#prefs.has(id) === on) return;
    if (on) this.#prefs.add(id); else this.#prefs.delete(id);
    this.#emit({ prefs: true });
  }

  togglePref(id) {
    this.setPref(id, !this.#prefs.has(id));
  }

  setEditing(editing) {
    if (this.#editing === editing) return;
    this.#editing = editing;
    this.#emit({ editing: true });
  }

  // A modal dialog is up: the window's commands that would edit the
  // document behind it are disabled meanwhile.
  setDialog(shown) {
    if (this.#dialog === shown) return;
    this.#dialog = shown;
    this.#emit({ dialog: true });
  }

  // What the page reports to the window: identity, name, revision, dirty
  // flag and what the menus need.
  documentState() {
    return {
      id: this.doc.id,
      name: this.doc.name,
      revision: this.revision,
      dirty: this.dirty,
      menu: {
        undo: this.canUndo,
        redo: this.canRedo,
        selection: this.#selection.length > 0,
        editing: this.#editing,
        dialog: this.#dialog,
        checked: CHECKABLE.filter((id) => this.#prefs.has(id)),
      },
      placeholder: this.#placeholder,
    };
  }
}
