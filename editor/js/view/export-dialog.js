// The export dialog: the selected layers, or the page when nothing is
// selected, as a PNG, JPG or SVG file at their own size, or as a PDF; a
// slide deck also as a PowerPoint file of all its slides. Its preview can be
// dragged out of the window as a file. One dialog at a time: asking again
// brings the open one up to date.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { base64ToBytes } from '../model/base64.js';
import { fileBaseName } from '../model/text.js';

export const isSlideDeck = (doc) => doc.workspace === 'slides';

const FORMATS = [['png', 'PNG'], ['jpg', 'JPG'], ['svg', 'SVG']];
const LABEL = Object.fromEntries(FORMATS);

export function exportButtonName(format) {
  return `Export ${LABEL[format] ?? format.toUpperCase()}`;
}

// What the dialog exports now: the selection, else the page.
export function exportScope(editor) {
  const ids = editor.selection.length ? [...editor.selection] : null;
  const what = !ids ? `the page “${editor.page.name || 'Page'}”`
    : ids.length === 1 ? 'the selected layer' : `${ids.length} selected layers`;
  return { ids, what };
}

export class ExportDialog {
  #editor;
  #files;
  #shown = null;

  constructor({ editor, files }) {
    this.#editor = editor;
    this.#files = files;
  }

  get element() { return this.#shown?.dialog.element ?? null; }

  open() {
    if (this.#shown) {
      this.#shown.refresh();
      this.#shown.focus();
      return true;
    }
    this.#shown = this.#build();
    return true;
  }

  #build() {
    const editor = this.#editor;
    const files = this.#files;
    const summary = h('p', { class: 'export-scope' });
    // A picture of what is exported that can be dragged out as a file.
    const preview = h('img', { alt: 'Export preview', draggable: 'true' });
    const previewSection = h('details', { class: 'export-preview-section', open: true }, [
      h('summary', { text: 'Preview' }), h('div', { class: 'export-preview' }, [preview])]);
    const format = h('select', { 'aria-label': 'Export file format' },
      FORMATS.map(([value, label]) => h('option', { value, text: label })));
    const exportButton = h('button', { type: 'button', class: 'primary', text: exportButtonName('png') });
    const pdfButton = h('button', { type: 'button', text: 'Export PDF' });
    const result = h('p', { class: 'hint export-result', role: 'status' });
    const deckButton = h('button', { type: 'button', text: 'Export PowerPoint' });
    const deckSummary = h('p', { class: 'hint' });
    const deckSection = h('section', { class: 'export-deck', 'aria-label': 'Export slide deck' }, [
      h('h3', { text: 'Slide deck' }), deckSummary, h('div', { class: 'button-row export-row' }, [deckButton])]);
    let previewUrl = null;
    let previewRun = 0;
    let queued = false;

    const showPreview = (ids) => {
      const run = ++previewRun;
      files.pictureOf(ids, { scale: 1, maxSide: 1024 }).then((png) => {
        if (run !== previewRun || !preview.isConnected) return;
        if (previewUrl) URL.revokeObjectURL(previewUrl);
        previewUrl = URL.createObjectURL(new Blob([base64ToBytes(png.base64)], { type: 'image/png' }));
        preview.src = previewUrl;
        preview.hidden = false;
      }, () => {
        if (run === previewRun) preview.hidden = true;
      });
    };
    const refresh = () => {
      queued = false;
      const scope = exportScope(editor);
      summary.textContent = `Exports ${scope.what} as “${files.exportBaseName(scope.ids)}”.`;
      showPreview(scope.ids);
      // The deck part shows while the document is a slide deck.
      if (isSlideDeck(editor.doc)) {
        deckSummary.textContent = `Every slide of the deck as “${fileBaseName(editor.doc.name)}.pptx”.`;
        if (!deckSection.isConnected) result.before(deckSection);
      } else {
        deckSection.remove();
      }
    };
    // Edits made while the dialog is open are taken in once per frame.
    const refreshSoon = () => {
      if (queued) return;
      queued = true;
      (globalThis.requestAnimationFrame ?? setTimeout)(() => { if (queued) refresh(); });
    };
    const followFormat = () => { exportButton.textContent = exportButtonName(format.value); };
    format.addEventListener('change', followFormat);
    format.addEventListener('input', followFormat);

    // What is exported is what is selected at the click.
    const buttons = [exportButton, pdfButton, deckButton];
    const running = async (save) => {
      for (const button of buttons) button.disabled = true;
      result.textContent = '';
      try {
        // The name the desktop wrote; the one proposed may have been changed.
        if (await save()) result.textContent = files.exportedName ? `Exported ${files.exportedName}.` : 'Exported.';
      } finally {
        for (const button of buttons) button.disabled = false;
      }
    };
    const exportAs = (chosen) => {
      const { ids } = exportScope(editor);
      return running(() => files.exportScoped(chosen, ids));
    };
    exportButton.addEventListener('click', () => exportAs(format.value));
    pdfButton.addEventListener('click', () => exportAs('pdf'));
    deckButton.addEventListener('click', () => running(() => files.exportDeck()));

    const unsubscribe = editor.subscribe((change) => {
      if (change.selection || change.page || change.document) refreshSoon();
    });
    const dialog = openDialog({
      title: 'Export',
      className: 'export-dialog',
      body: [
        summary,
        previewSection,
        h('div', { class: 'button-row export-row' }, [format, exportButton]),
        h('div', { class: 'button-row export-row' }, [pdfButton]),
        result,
      ],
      onClose: () => {
        unsubscribe();
        previewRun += 1;
        queued = false;
        if (previewUrl) URL.revokeObjectURL(previewUrl);
        this.#shown = null;
      },
    });
    refresh();
    exportButton.focus();
    return { dialog, refresh, focus: () => exportButton.focus() };
  }
}
