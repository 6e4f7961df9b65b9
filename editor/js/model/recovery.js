// Local recovery copies: the project text of every document the editor shows,
// kept per document id in the browser's storage, so that a window that
// reloads (or is reopened) finds its own document again, unsaved edits
// included. The most recently written copies are kept; older ones go.

const PREFIX = 'zorla.recovery.';
const INDEX = 'zorla.recovery-index';

export class RecoveryStore {
  #storage;
  #limit;

  constructor(storage, { limit = 24 } = {}) {
    this.#storage = storage;
    this.#limit = limit;
  }

  #index() {
    try {
      const list = JSON.parse(this.#storage.getItem(INDEX) ?? '[]');
      return Array.isArray(list) ? list.filter((id) => typeof id === 'string') : [];
    } catch {
      return [];
    }
  }

  // Returns false when the storage refused the copy (for example when full).
  write(id, raw, dirty) {
    try {
      this.#storage.setItem(PREFIX + id, JSON.stringify({ raw, dirty: dirty === true }));
      const index = [id, ...this.#index().filter((other) => other !== id)];
      for (const old of index.splice(this.#limit)) this.#storage.removeItem(PREFIX + old);
      this.#storage.setItem(INDEX, JSON.stringify(index));
      return true;
    } catch {
      return false;
    }
  }

  // {raw, dirty} or null.
  read(id) {
    if (typeof id !== 'string' || id === '') return null;
    try {
      const copy = JSON.parse(this.#storage.getItem(PREFIX + id) ?? 'null');
      if (!copy || typeof copy.raw !== 'string') return null;
      return { raw: copy.raw, dirty: copy.dirty === true };
    } catch {
      return null;
    }
  }

  // The id of the copy written last, or null.
  latest() {
    return this.#index().find((id) => this.read(id) !== null) ?? null;
  }

  remove(id) {
    try {
      this.#storage.removeItem(PREFIX + id);
      this.#storage.setItem(INDEX, JSON.stringify(this.#index().filter((other) => other !== id)));
    } catch {
      // Nothing to keep consistent: a missing copy reads as none.
    }
  }
}

// A Storage-shaped map for tests and for pages without storage.
export class MemoryStorage {
  #map = new Map();
  getItem(key) { return this.#map.has(key) ? this.#map.get(key) : null; }
  setItem(key, value) { this.#map.set(key, String(value)); }
  removeItem(key) { this.#map.delete(key); }
  get length() { return this.#map.size; }
}

// Keeps the recovery copy of the editor's document current. A short project
// text is written at once after every change, so a page that dies right
// after an edit loses nothing. A long one (the last copy, or `size`, the
// text the page started from, over `smallText` characters) is not written
// while an edit is being handled: changes mark the copy stale and `schedule`
// (a timer, or the browser's idle callback) writes the latest state once,
// however many edits came meanwhile. `flush` writes a stale copy at once,
// for a page about to go away.
export function keepRecoveryCopy(editor, store, serialize, { schedule = (fn) => setTimeout(fn, 200), size = 0, smallText = 256 * 1024 } = {}) {
  let stale = false;
  let scheduled = false;
  let lastSize = size;
  const write = () => {
    if (!stale) return;
    stale = false;
    if (editor.placeholder) return;
    const raw = serialize(editor.doc);
    lastSize = raw.length;
    store.write(editor.doc.id, raw, editor.dirty);
  };
  const changed = () => {
    stale = true;
    if (lastSize <= smallText) {
      write();
    } else if (!scheduled) {
      scheduled = true;
      schedule(() => {
        scheduled = false;
        write();
      });
    }
  };
  changed();
  const unsubscribe = editor.subscribe((change) => {
    if (change.document || change.loaded) changed();
  });
  return { flush: write, stop: unsubscribe };
}
