// Local recovery copies: the project text of every document the editor shows,
// with its latest undo steps, kept per document id in the browser's storage,
// so that a window that reloads (or is reopened) finds its own document
// again, unsaved edits and undo included. The most recently written copies
// are kept; older ones go. A copy too large for the page's storage (a few
// megabytes in all) goes to IndexedDB, with a small marker in its place.

const PREFIX = 'zorla.recovery.';
const INDEX = 'zorla.recovery-index';
const DATABASE = 'zorla-recovery';
const STORE = 'copies';

function settled(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('The recovery store failed.'));
  });
}

// Copies kept in IndexedDB: {id, raw, dirty, history} keyed by document id.
export class LargeCopies {
  #idb;
  #db = null;

  constructor(idb) {
    this.#idb = idb;
  }

  #open() {
    if (!this.#db) {
      const request = this.#idb.open(DATABASE, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE, { keyPath: 'id' });
      this.#db = settled(request);
      this.#db.catch(() => { this.#db = null; });
    }
    return this.#db;
  }

  async #run(mode, work) {
    const tx = (await this.#open()).transaction(STORE, mode);
    const done = new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error ?? new Error('The recovery store failed.'));
      tx.onabort = () => reject(tx.error ?? new Error('The recovery copy was not kept.'));
    });
    // A refused request aborts the transaction too: one failure is enough.
    done.catch(() => {});
    const result = await settled(work(tx.objectStore(STORE)));
    await done;
    return result;
  }

  put(copy) { return this.#run('readwrite', (store) => store.put(copy)); }
  get(id) { return this.#run('readonly', (store) => store.get(id)); }
  delete(id) { return this.#run('readwrite', (store) => store.delete(id)).catch(() => {}); }
}

export class RecoveryStore {
  #storage;
  #limit;
  #large;
  #smallChars;

  // `large` (LargeCopies) keeps copies of more than `smallChars` characters,
  // and any the storage refuses.
  constructor(storage, { limit = 24, large = null, smallChars = 1_000_000 } = {}) {
    this.#storage = storage;
    this.#limit = limit;
    this.#large = large;
    this.#smallChars = smallChars;
  }

  // The copy of this many characters goes to IndexedDB.
  isLarge(chars) { return this.#large !== null && chars > this.#smallChars; }

  #remember(id, text) {
    this.#storage.setItem(PREFIX + id, text);
    const index = [id, ...this.#index().filter((other) => other !== id)];
    for (const old of index.splice(this.#limit)) this.remove(old);
    this.#storage.setItem(INDEX, JSON.stringify(index));
  }

  #marker(id) {
    try {
      return JSON.parse(this.#storage.getItem(PREFIX + id) ?? 'null')?.large === true;
    } catch {
      return false;
    }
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
  // History). Returns whether the copy was kept (false when the storage
  // refused it, for example when full), or a promise of that for a large
  // copy. A large copy replaces the one before only once it is kept.
  write(id, raw, dirty, history = null) {
    const copy = { raw, dirty: dirty === true, history };
    if (!this.isLarge(raw.length)) {
      const wasLarge = this.#large !== null && this.#marker(id);
      try {
        this.#remember(id, JSON.stringify(copy));
        if (wasLarge) this.#large.delete(id);
        return true;
      } catch {
        if (!this.#large) return false;
      }
    }
    return this.#large.put({ id, ...copy }).then(() => {
      this.#remember(id, JSON.stringify({ large: true, dirty: copy.dirty }));
      return true;
    }).catch(() => false);
  }

  // {raw, dirty, history} or null; history is null when none was kept. A
  // large copy comes as a promise of the same.
  read(id) {
    if (typeof id !== 'string' || id === '') return null;
    try {
      const copy = JSON.parse(this.#storage.getItem(PREFIX + id) ?? 'null');
      if (copy?.large === true && this.#large) return this.#large.get(id).then((kept) => this.#checked(kept), () => null);
      return this.#checked(copy);
    } catch {
      return null;
    }
  }

  #checked(copy) {
    try {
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
    if (this.#large && this.#marker(id)) this.#large.delete(id);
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
