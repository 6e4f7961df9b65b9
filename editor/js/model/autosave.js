// Keeps the editor's document recoverable. Each history step goes to the
// crash journal at once (its cost is the step's, not the document's); about
// a second after the last edit the autosave stores the document with its
// latest undo steps as the recovery copy and removes the journal. A long
// document's copy is written when the page is idle, never while an edit is
// handled, and a burst of edits asks for one write. It is written in pieces
// (see LargeCopies): an edit that leaves the other layers where they were
// costs a few milliseconds, but one that shifts them (a layer deleted low
// in the stack, or moved within it) writes the text from that layer on,
// which holds the page's thread for tens of milliseconds (20,000 layers:
// about 30 ms at idle, up to 120 with every core busy) that an edit made
// meanwhile waits for. So steady editing of a long document reaches the
// copy every half minute rather than every few seconds: the journal already
// holds each of those edits. A copy the storage refuses leaves the journal
// in place, and the user is told. An edit the journal cannot hold (a large
// picture) has the copy written at once; a large copy is written in the
// background, one at a time.

import { patchToJson } from './patch.js';
import { textLength } from './recovery.js';

export const RECOVERED_EDITS = 'Recovered edits from the interrupted session';
export const REFUSED_COPY = 'This computer refused the local recovery copy; recent edits are kept in the crash journal until it can be written.';
export const REFUSED_JOURNAL = 'This computer refused to keep recent edits for crash recovery; save the project to keep them.';
export function tooLargeForRecovery(chars) {
  return `Recovery is off for this document: at about ${Math.ceil(chars / 1_000_000)} MB it is more than this computer `
    + 'lets the editor keep for crash recovery. Save the project to keep your work.';
}

const timers = { set: (fn, ms) => setTimeout(fn, ms), clear: (handle) => clearTimeout(handle), now: () => Date.now() };

export function keepRecovery(editor, {
  store, journal, serialize, notify = () => {}, timer = timers, idle = (fn) => setTimeout(fn, 200),
  delay = 1000, maxWait = 5000, longMaxWait = 30_000, size = 0, smallText = 256 * 1024, steps = 50,
} = {}) {
  let stale = false;
  let lastSize = size;
  // The last copy was long: it waits for an idle moment, and steady editing reaches it less often.
  const long = () => lastSize > smallText;
  let due = null;
  let firstEdit = null;
  let idleAsked = false;
  // A background write under way; edits meanwhile wait for the next.
  let writing = false;
  // The journal refused an edit since the last kept copy.
  let journalRefused = false;
  let told = new Set();
  // Each kind of notice once, until a copy is kept again.
  const tell = (kind, text) => {
    if (told.has(kind)) return;
    told.add(kind);
    notify(text);
  };

  const kept = (ok, id, mark, chars) => {
    if (ok) {
      journal.clear(id, mark);
      journalRefused = false;
      told = new Set();
    } else if (store.isLarge(chars)) {
      tell('large', tooLargeForRecovery(chars));
    } else if (journalRefused) {
      tell('journal', REFUSED_JOURNAL);
    } else {
      tell('copy', REFUSED_COPY);
    }
  };

  const write = () => {
    if (due !== null) timer.clear(due);
    due = null;
    firstEdit = null;
    if (!stale || writing) return;
    stale = false;
    if (editor.placeholder) return;
    const id = editor.doc.id;
    const mark = journal.mark(id);
    // The project text, whole or in pieces.
    const text = serialize(editor.doc);
    const chars = textLength(text);
    lastSize = chars;
    const undo = editor.undoSteps(steps);
    const history = { steps: undo.steps.map(patchToJson), savedAt: undo.savedAt };
    const result = store.write(id, text, editor.dirty, history);
    if (typeof result?.then !== 'function') return kept(result, id, mark, chars);
    writing = true;
    result.then((ok) => {
      writing = false;
      kept(ok, id, mark, chars);
      if (stale) soon(false);
    });
  };
  // A long document waits for the page to be idle as well.
  const run = () => {
    due = null;
    if (!long()) return write();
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
    const at = timer.now?.() ?? Date.now();
    firstEdit ??= at;
    if (due !== null) timer.clear(due);
    // Steady editing still reaches the copy, a long document's less often.
    const most = long() ? longMaxWait : maxWait;
    due = timer.set(run, Math.max(0, Math.min(delay, firstEdit + most - at)));
  };

  soon(true);
  const unsubscribe = editor.subscribe((change) => {
    if (editor.placeholder) return;
    if (change.loaded) return soon(true);
    if (change.edit && editor.lastChange && !journal.append(editor.doc.id, change.edit, editor.lastChange, change.merge)) {
      // The copy has to hold this edit, and soon: the journal holds nothing
      // more until a copy is kept.
      const first = !journalRefused;
      journalRefused = true;
      if (first) return soon(true);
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
