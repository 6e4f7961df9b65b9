// Answers to the requests the desktop sends the page by name.

import { namedAfterFile, parseProject, serializeProject } from '../model/document.js';
import { liveContextSnapshot } from '../model/live-context.js';
import { parseVersionLink } from '../model/version-link.js';
import { fileBaseName } from '../model/text.js';
import { isPageHex } from '../model/color.js';
import { drawingBounds } from '../export/svg.js';
import { importDrop } from './dropped-files.js';

const MAX_ARTWORK_BASE64 = 14_666_668;

export function nativeRequests({ editor, files, ui }) {
  const sameDocument = (raw) => {
    const parsed = parseProject(raw, editor.ids);
    if (!parsed.ok) throw new Error(parsed.error);
    if (parsed.doc.id !== editor.doc.id) throw new Error('This version belongs to another project.');
    return parsed.doc;
  };

  // A picture of the selection, or of the page when nothing is selected.
  const artwork = async () => {
    const page = editor.page;
    const scope = editor.selection.length ? 'selection' : 'page';
    const ids = scope === 'selection' ? editor.selection : null;
    if (!drawingBounds(ids ? page.nodes.filter((l) => ids.includes(l.id)) : page.nodes)) return null;
    try {
      const png = await files.pictureOf(ids, { scale: 1, maxSide: 2048 });
      if (png.base64.length > MAX_ARTWORK_BASE64 || png.width > 16384 || png.height > 16384) return null;
      return { mime: 'image/png', width: png.width, height: png.height, scope, data: png.base64 };
    } catch {
      return null;
    }
  };

  const handlers = {
    'live-context': async (previous) => {
      const snapshot = liveContextSnapshot(editor, previous);
      if (!snapshot.unchanged) snapshot.artwork = await artwork();
      return snapshot;
    },

    // The saved file changed on disk: take it unless the user has unsaved
    // edits here, a save is running or a field is being typed into. Taken as
    // one undoable step that matches the file, so undo leaves it unsaved.
    'external-document': (raw) => {
      const held = () => (files.saving || editor.editing ? 'busy' : editor.dirty ? 'dirty' : null);
      if (held()) return held();
      return ui.opening(raw, editor.doc.name, () => {
        // The user may have begun an edit while the indicator was painted.
        if (held()) return held();
        const parsed = parseProject(raw, editor.ids);
        if (!parsed.ok || parsed.doc.id !== editor.doc.id) return 'refused';
        editor.commit(parsed.doc);
        editor.markSaved();
        ui.notify('The project was reloaded from its saved file.');
        return 'reloaded';
      });
    },

    'external-notice': (text) => {
      ui.notify(String(text));
      return true;
    },

    delivery: (kind) => files.delivery(kind),

    // An earlier version becomes the current, unsaved content; it can be undone.
    'restore-version': (raw) => ui.opening(raw, editor.doc.name, () => {
      editor.commit(sameDocument(raw));
      return true;
    }),

    // Back to the saved file: its content, clean.
    revert: (raw) => ui.opening(raw, editor.doc.name, () => {
      editor.load(sameDocument(raw), { dirty: false });
      return true;
    }),

    // A colour picked on the screen joins the recent colours; an open colour
    // picker takes it for its target, else a notice names it. `p3` is the
    // same colour's Display P3 coordinates.
    'screen-color': (value) => {
      const colour = typeof value?.srgb === 'string' ? value.srgb.toLowerCase() : null;
      if (!isPageHex(colour)) throw new Error('The sampled colour is invalid.');
      const wide = typeof value.p3 === 'string' && isPageHex(value.p3.toLowerCase()) ? value.p3.toLowerCase() : null;
      ui.addRecentColour(colour);
      if (!ui.pickSampledColour?.({ srgb: colour, p3: wide })) ui.notify(`Sampled ${colour}`);
      return colour;
    },

    'system-accent': (value) => {
      const colour = typeof value === 'string' ? value.toLowerCase() : null;
      if (!isPageHex(colour)) throw new Error('The accent colour is invalid.');
      ui.setAccent(colour);
      return true;
    },

    // A link to a saved version of this project, opened on the desktop.
    'version-link': (link) => {
      const version = parseVersionLink(link);
      if (!version) throw new Error('It is not a Zorla version link.');
      if (version.documentId !== editor.doc.id) throw new Error('This version link belongs to another project.');
      return ui.openVersionHistory(version.snapshotId);
    },

    'fonts-changed': async () => {
      await ui.refreshFonts();
      return true;
    },

    // Local files dropped on the window (the web view hands the page none).
    'drop-files': (drop) => importDrop({ editor, ui, files }, drop),

    // The window's file, when the document is opened from it or first saved
    // to it: the renamed project's text, or null when the name stays.
    'file-name': (fileName) => (editor.adoptFileName(String(fileName)) ? serializeProject(editor.doc) : null),

    // A save to a file chosen for it: the project's text as it would be
    // named after that file, or null when the name stays. The document takes
    // the name only once the file is written ('file-name').
    'save-name': (fileName) => {
      const named = editor.placeholder ? editor.doc : namedAfterFile(editor.doc, String(fileName));
      return named === editor.doc ? null : serializeProject(named);
    },

    // How the save or export under way ended at its file.
    'saved-file': (outcome) => files.noteSaved(outcome),

    // A dragged export preview is named as its export: the selected layer's
    // name, else the document's.
    'drag-asset-name': () => {
      if (editor.selection.length === 1) return files.exportBaseName(editor.selection);
      const base = fileBaseName(editor.doc.name);
      return editor.doc.pages.length > 1 ? `${base} - ${fileBaseName(editor.page.name, 'Page')}` : base;
    },
  };

  return async (name, value) => {
    const handler = Object.hasOwn(handlers, name) ? handlers[name] : null;
    if (!handler) throw new Error(`Unsupported request: ${name}`);
    return handler(value);
  };
}
