// What a window starts with, from the bootstrap the native side hands over:
// a new document, a project file's text, an imported ".fig" file, or a local
// recovery copy.

import { isWindowCommand, newDocument, parseProject } from './document.js';
import { base64ToBytes } from './base64.js';
import { applyPatch, patchFits, patchFromJson } from './patch.js';

export function placeholderDocument(ids, notice) {
  const doc = newDocument('new', ids);
  return { doc: { ...doc, name: 'Safe Mode' }, dirty: false, placeholder: true, notice };
}

// The stored undo steps that lead back from `doc`, newest first, up to the
// first that cannot be read or applied; older ones are dropped, not the copy.
function storedHistory(history, doc) {
  if (!history) return {};
  const steps = [];
  let state = doc;
  for (let i = history.steps.length - 1; i >= 0; i -= 1) {
    let patch;
    try {
      patch = patchFromJson(history.steps[i]);
    } catch {
      break;
    }
    if (!patchFits(state, patch, false)) break;
    state = applyPatch(state, patch, false);
    steps.unshift(patch);
  }
  return { steps, savedAt: history.savedAt };
}

async function fromRecoveryCopy(copy, parse, dirty, journal) {
  const parsed = await parse(copy.raw);
  if (!parsed.ok) return null;
  return {
    doc: parsed.doc, dirty: copy.dirty || dirty === true, placeholder: false,
    history: storedHistory(copy.history, parsed.doc), journal: journal ? journal.read(parsed.doc.id) : [],
  };
}

// Returns {doc, dirty, placeholder, notice?, history?, journal?}: a recovery
// copy brings its undo steps ({steps, savedAt}, for the Editor) and the
// crash journal's entries written after it (for replayJournal).
// `beforeParse(text)` is awaited before a project text (or a ".fig" file's
// base64) is read, so a long one can be announced first.
export async function resolveBootstrap(boot, { ids, recovery, journal = null, beforeParse = async () => {} }) {
  const kind = boot && typeof boot === 'object' ? boot.kind : undefined;
  const parse = async (text) => {
    await beforeParse(text);
    return parseProject(text, ids);
  };

  if (kind === 'file') {
    const parsed = await parse(boot.raw);
    if (parsed.ok) return { doc: parsed.doc, dirty: false, placeholder: false };
    return placeholderDocument(ids, `This project cannot be shown: ${parsed.error}`);
  }

  if (kind === 'fig') {
    let bytes;
    await beforeParse(boot.data);
    try {
      bytes = base64ToBytes(boot.data);
    } catch {
      return placeholderDocument(ids, 'The .fig file arrived damaged and cannot be imported.');
    }
    // The importer loads only when a ".fig" file is opened.
    const { importFig } = await import('./fig-import.js');
    return { doc: await importFig(bytes, boot.name, ids), dirty: true, placeholder: false };
  }

  if (kind === 'recovery') {
    if (typeof boot.raw === 'string') {
      const parsed = await parse(boot.raw);
      if (parsed.ok) return { doc: parsed.doc, dirty: boot.dirty !== false, placeholder: false };
      return placeholderDocument(ids, `This project cannot be shown: ${parsed.error}`);
    }
    if (typeof boot.documentId === 'string' && boot.documentId !== '') {
      const copy = await recovery.read(boot.documentId);
      const restored = copy && await fromRecoveryCopy(copy, parse, boot.dirty, journal);
      if (restored && restored.doc.id === boot.documentId) return restored;
      // Keep the window's identity even though its content is gone.
      const doc = { ...newDocument('new', ids), id: boot.documentId };
      return { doc, dirty: true, placeholder: false, notice: 'No local recovery copy of this document was found on this computer.' };
    }
    // A fresh start brings back the last document only when it has unsaved
    // work; a saved one is opened from its file instead.
    if (boot.restoreActive === true) {
      const id = recovery.latest();
      const copy = id && await recovery.read(id);
      const restored = copy && copy.dirty && await fromRecoveryCopy(copy, parse, false, journal);
      if (restored) return restored;
    }
    return { doc: newDocument('new', ids), dirty: false, placeholder: false };
  }

  const command = kind === 'new' && isWindowCommand(boot.command) ? boot.command : 'new';
  return { doc: newDocument(command, ids), dirty: false, placeholder: false };
}
