// The crash journal: each change to a document, written to the browser's
// storage while the edit is handled, so that a page killed before its next
// autosave loses nothing. The autosave removes it once the recovery copy
// holds those changes; a recovering page replays it over that copy as steps
// that undo like any other.

import { applyPatch, patchFits, patchFromJson, patchToJson } from './patch.js';

export const JOURNAL_PREFIX = 'zorla-crash-journal-v1:';

export class CrashJournal {
  #storage;
  // Document id -> the JSON texts of the entries written since the last clear.
  #entries = new Map();
  // Document id -> how many entries the storage refused. Once it refuses
  // one, later ones are not written either (they would not replay without
  // it) until a recovery copy holds them all.
  #refused = new Map();

  constructor(storage) {
    this.#storage = storage;
  }

  // Adds the editor's last history step ('commit', 'undo' or 'redo'). Returns
  // false when the storage refused it.
  append(id, edit, patch, merge = null) {
    if (this.#refused.has(id)) {
      this.#refused.set(id, this.#refused.get(id) + 1);
      return false;
    }
    const entry = { e: edit, p: patchToJson(patch) };
    if (typeof merge === 'string') entry.m = merge;
    // Entries a page before this one left (not yet in a copy) stay first.
    const list = this.#entries.get(id) ?? this.read(id).map((stored) => JSON.stringify(stored));
    list.push(JSON.stringify(entry));
    this.#entries.set(id, list);
    try {
      this.#storage.setItem(JOURNAL_PREFIX + id, `[${list.join(',')}]`);
      return true;
    } catch {
      list.pop();
      this.#refused.set(id, 1);
      return false;
    }
  }

  // Where the journal stands now, for `clear` once a copy taken now is kept.
  mark(id) {
    return { stored: (this.#entries.get(id) ?? this.read(id)).length, refused: this.#refused.get(id) ?? 0 };
  }

  // The stored entries of a document, oldest first; [] when there are none
  // or they cannot be read.
  read(id) {
    try {
      const entries = JSON.parse(this.#storage.getItem(JOURNAL_PREFIX + id) ?? '[]');
      return Array.isArray(entries) ? entries : [];
    } catch {
      return [];
    }
  }

  // Removes the entries a recovery copy now holds: all of them, or those
  // written before `mark` when the copy was taken then (a copy written in
  // the background must not take the entries of later edits with it).
  clear(id, mark = null) {
    const later = mark ? (this.#entries.get(id) ?? this.read(id).map((stored) => JSON.stringify(stored))).slice(mark.stored) : [];
    if (!mark || (this.#refused.get(id) ?? 0) === mark.refused) this.#refused.delete(id);
    if (later.length) {
      this.#entries.set(id, later);
      try {
        this.#storage.setItem(JOURNAL_PREFIX + id, `[${later.join(',')}]`);
      } catch {
        // A smaller list than the one stored before: kept, or the next copy clears it.
      }
      return;
    }
    this.#entries.delete(id);
    try {
      this.#storage.removeItem(JOURNAL_PREFIX + id);
    } catch {
      // A journal left behind replays changes the copy already has only if
      // the page dies before the next clear.
    }
  }
}

// Replays journal entries on the editor as undoable steps, stopping at the
// first one that does not fit the document. Returns how many were replayed.
export function replayJournal(editor, entries) {
  let count = 0;
  for (const entry of entries) {
    let patch;
    try {
      patch = patchFromJson(entry?.p);
    } catch {
      break;
    }
    // An undo or redo the restored history can make is made; otherwise its
    // change is applied as a new step.
    if (entry.e === 'undo' && editor.canUndo) {
      editor.undo();
    } else if (entry.e === 'redo' && editor.canRedo) {
      editor.redo();
    } else {
      const forward = entry.e !== 'undo';
      if (!patchFits(editor.doc, patch, forward)) break;
      editor.commit(applyPatch(editor.doc, patch, forward), { merge: entry.e === 'commit' && typeof entry.m === 'string' ? entry.m : null });
    }
    count += 1;
  }
  return count;
}
