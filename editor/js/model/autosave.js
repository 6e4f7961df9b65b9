// Keeps the editor's document recoverable. Each history step goes to the
// crash journal at once (its cost is the step's, not the document's); about
// a second after the last edit the autosave stores the document with its
// latest undo steps as the recovery copy and removes the journal. A long
// document's copy is written when the page is idle, never while an edit is
// handled, and a burst of edits asks for one write. A copy the storage
// refuses leaves the journal in place, and the user is told.

import { patchToJson } from './patch.js';

export const RECOVERED_EDITS = 'Recovered edits from the interrupted session';
export const REFUSED_COPY = 'This computer refused the local recovery copy; recent edits are kept in the crash journal until it can be written.';
export const REFUSED_JOURNAL = 'This computer refused to keep recent edits for crash recovery; save the project to keep them.';

const timers = { set: (fn, ms) => setTimeout(fn, ms), clear: (handle) => clearTimeout(handle) };

export function keepRecovery(editor, {
  store, journal, serialize, notify = () => {}, timer = timers, idle = (fn) => setTimeout(fn, 200),
  delay = 1000, maxWait = 5000, size = 0, smallText = 256 * 1024, steps = 50,
} = {}) {
  let stale = false;
  let lastSize = size;
  let due = null;
  let firstEdit = null;
  let idleAsked = false;
  let told = new Set();
  const tell = (text) => {
    if (told.has(text)) return;
    told.add(text);
    notify(text);
  };

  const write = () => {
    if (due !== null) timer.clear(due);
    due = null;
    firstEdit = null;
    if (!stale) return;
    stale = false;
    if (editor.placeholder) return;
    const id = editor.doc.id;
    const raw = serialize(editor.doc);
    lastSize = raw.length;
    const kept = editor.undoSteps(steps);
    const history = { steps: kept.steps.map(patchToJson), savedAt: kept.savedAt };
    if (store.write(id, raw, editor.dirty, history)) {
      journal.clear(id);
      told = new Set();
    } else {
      tell(REFUSED_COPY);
    }
  };
  // A long document waits for the page to be idle as well.
  const run = () => {
    due = null;
    if (lastSize <= smallText) return write();
    if (idleAsked) return;
    idleAsked = true;
    idle(() => {
      idleAsked = false;
      write();
    });
  };
  const soon = (now) => {
    stale = true;
    if (now) return run();
    const at = Date.now();
    firstEdit ??= at;
    if (due !== null) timer.clear(due);
    // Steady editing still reaches the copy every few seconds.
    due = timer.set(run, Math.max(0, Math.min(delay, firstEdit + maxWait - at)));
  };

  soon(true);
  const unsubscribe = editor.subscribe((change) => {
    if (editor.placeholder) return;
    if (change.loaded) return soon(true);
    if (change.edit && editor.lastChange) {
      if (!journal.append(editor.doc.id, change.edit, editor.lastChange, change.merge)) tell(REFUSED_JOURNAL);
    }
    if (change.document) soon(false);
  });
  return {
    flush: write,
    stop() {
      unsubscribe();
      if (due !== null) timer.clear(due);
      due = null;
    },
  };
}
