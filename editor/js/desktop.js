// The page's side of the desktop bridge. This is the only module that talks
// to window.desktop: it asks for the bootstrap, reports the document state
// after every change, declares the page ready, and answers the desktop's
// command, document, save, state and native requests.

import { mark, markInput } from './marks.js';
import { afterModal, COMMAND_WAITS, RESTORE_WAITS } from './view/modal.js';

// The window's requests that replace the document's content, and its
// commands that edit it: while a dialog is up they wait for it to close.
// Others (dialogs, views, saves, exports) run: asking for the dialog that
// is up brings it forward.
const RESTORES = new Set(['restore-version', 'revert']);
const EDITS = new Set([
  'undo', 'redo', 'cut', 'paste', 'paste-over', 'duplicate', 'delete', 'rename', 'group', 'ungroup',
  'page', 'delete-page', 'rename-page', 'hide', 'lock', 'flip-x', 'flip-y', 'rotate-left', 'rotate-right',
  'rotate-180', 'shader-fill', 'front', 'forward', 'backward', 'back', 'left', 'center', 'right', 'top',
  'middle', 'bottom',
]);
const edits = (id) => EDITS.has(id) || id.startsWith('insert-');

const UNAVAILABLE = 'The desktop bridge is not available';

export class Desktop {
  #desktop;
  #lastState = null;
  #lastReport = Promise.resolve(true);
  #reportQueued = false;

  constructor(desktop = globalThis.desktop) {
    this.#desktop = desktop && typeof desktop === 'object' ? desktop : null;
  }

  get available() { return this.#desktop !== null; }

  #call(name, ...args) {
    if (!this.#desktop) return Promise.reject(new Error(UNAVAILABLE));
    return this.#desktop[name](...args);
  }

  // The window bootstrap, or null when there is no desktop or it failed.
  async bootstrap() {
    if (!this.#desktop) return null;
    try {
      return await this.#desktop.bootstrap();
    } catch {
      return null;
    }
  }

  save(name, data, base64 = false, saveAs = false) { return this.#call('save', name, data, base64, saveAs); }
  open() { return this.#call('open'); }
  // Resolves once the import panel closed: true when files went to the page.
  importFiles() { return this.#call('importFiles'); }
  newWindow(command) { return this.#call('newWindow', command); }
  // Opens a project text in a new window of its own.
  openDocument(raw) { return this.#call('openDocument', raw); }
  fonts() { return this.#call('fonts'); }
  fontFaces(family) { return this.#call('fontFaces', family); }
  fontFiles(family) { return this.#call('fontFiles', family); }
  clipboardWrite(representations) { return this.#call('clipboardWrite', representations); }
  clipboardRead() { return this.#call('clipboardRead'); }

  // Must be called while the user's copy, cut or paste event is being dispatched.
  beginClipboard(event, id) {
    if (!this.#desktop) throw new Error(UNAVAILABLE);
    this.#desktop.beginClipboard(event, id);
  }

  // Sends the document state unless the same state was the last one sent.
  // Resolves once the window has taken it.
  report(state) {
    const text = JSON.stringify(state);
    if (text === this.#lastState) return this.#lastReport;
    this.#lastState = text;
    if (!this.#desktop) return Promise.resolve(true);
    mark('zorla-report');
    this.#lastReport = this.#desktop.reportDocument(state).catch(() => {
      this.#lastState = null;
      return false;
    });
    return this.#lastReport;
  }

  // Registers the page's handlers, keeps the window informed of every change
  // and declares the page ready once its first state has been taken. The
  // state carries the page's appearance, which the window's parts follow.
  async connect({ editor, registry, files, answerNative, ui }) {
    const state = () => (ui.appearance ? { ...editor.documentState(), appearance: ui.appearance() } : editor.documentState());
    const scheduleReport = () => {
      if (this.#reportQueued) return;
      this.#reportQueued = true;
      queueMicrotask(() => {
        this.#reportQueued = false;
        this.report(state());
      });
    };
    editor.subscribe((change) => {
      if (change.document || change.selection || change.editing || change.dialog || change.prefs || change.loaded) scheduleReport();
    });
    ui.onAppearanceChange?.(scheduleReport);
    if (!this.#desktop) return false;
    const d = this.#desktop;
    d.onCommand((id) => {
      markInput();
      return edits(id) ? afterModal(() => registry.run(id), () => ui.notify(COMMAND_WAITS)) : registry.run(id);
    });
    d.onDocument((raw) => files.loadProjectText(raw));
    d.onSaveRequested(() => files.saveProject());
    d.onStateRequested(state);
    d.onNative((name, value) => (RESTORES.has(name)
      ? afterModal(() => answerNative(name, value), () => ui.notify(RESTORE_WAITS))
      : answerNative(name, value)));
    try {
      await this.report(state());
      await d.ready();
      return true;
    } catch (error) {
      ui.notify(`The window did not accept the editor: ${error instanceof Error ? error.message : error}`, { error: true });
      return false;
    }
  }
}
