// Local recovery copies: the project text of every document the editor shows,
// with its latest undo steps, kept per document id in the browser's storage,
// so that a window that reloads (or is reopened) finds its own document
// again, unsaved edits and undo included. The most recently written copies
// are kept; older ones go.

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

  // `history` is {steps: stored patches, oldest first, savedAt} (see
  // History). Returns false when the storage refused the copy (for example
  // when full).
  write(id, raw, dirty, history = null) {
    try {
      this.#storage.setItem(PREFIX + id, JSON.stringify({ raw, dirty: dirty === true, history }));
      const index = [id, ...this.#index().filter((other) => other !== id)];
      for (const old of index.splice(this.#limit)) this.#storage.removeItem(PREFIX + old);
      this.#storage.setItem(INDEX, JSON.stringify(index));
      return true;
    } catch {
      return false;
    }
  }

  // {raw, dirty, history} or null; history is null when none was kept.
  read(id) {
    if (typeof id !== 'string' || id === '') return null;
    try {
      const copy = JSON.parse(this.#storage.getItem(PREFIX + id) ?? 'null');
      if (!copy || typeof copy.raw !== 'string') return null;
      const history = Array.isArray(copy.history?.steps) ? { steps: copy.history.steps, savedAt: copy.history.savedAt ?? null } : null;
      return { raw: copy.raw, dirty: copy.dirty === true, history };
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
