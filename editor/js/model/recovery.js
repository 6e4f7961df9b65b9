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

// Copies kept in IndexedDB, keyed by document id: a head {id, parts,
// dirty, history} in `copies`, and the project text in pieces {key, copy,
// text} in `parts`, joined in the order the head's `parts` (their keys, a
// piece may repeat) gives. A piece the last write kept is not written
// again: an edit of a long page rewrites the pieces it changed, not the
// whole text (a 20,000-layer page's text took 20-30 ms of the page's
// thread to hand over whole). Each write is one transaction, so a copy is
// either all old or all new. Copies written whole, {id, raw, dirty,
// history}, as before pieces, are still read.
const PARTS = 'parts';

// Calls `then` with the request's result; a failed request aborts its transaction.
function answered(request, then) {
  request.onsuccess = () => then(request.result);
}

export class LargeCopies {
  #idb;
  #db = null;
  // Part keys of this page's own, so that a new piece never lands on a kept one.
  #session = globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random()}`;
  #next = 0;
  // Per document id, each piece of the last kept write and its part's key.
  #kept = new Map();

  constructor(idb) {
    this.#idb = idb;
  }

  #open() {
    if (!this.#db) {
      const request = this.#idb.open(DATABASE, 2);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'id' });
        if (!db.objectStoreNames.contains(PARTS)) db.createObjectStore(PARTS, { keyPath: 'key' }).createIndex('copy', 'copy');
      };
      this.#db = settled(request);
      this.#db.catch(() => { this.#db = null; });
    }
    return this.#db;
  }

  // `work(copies, parts, finish)` issues its requests; resolves with what it
  // gave `finish` once the transaction has completed.
  async #run(mode, work) {
    const tx = (await this.#open()).transaction([STORE, PARTS], mode);
    let result;
    const done = new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve(result);
      tx.onerror = () => reject(tx.error ?? new Error('The recovery store failed.'));
      tx.onabort = () => reject(tx.error ?? new Error('The recovery copy was not kept.'));
    });
    work(tx.objectStore(STORE), tx.objectStore(PARTS), (value) => { result = value; });
    return done;
  }

  // Keeps `pieces` (strings, joined in order) as the copy of `id`. The new
  // pieces are handed over at once, in one stretch of the page's thread
  // rather than two.
  put(id, pieces, { dirty, history }) {
    const before = this.#kept.get(id);
    // Until this write is kept, nothing is known to be stored.
    this.#kept.delete(id);
    return this.#run('readwrite', (copies, parts, finish) => {
      const kept = new Map();
      const reused = new Map();
      const order = pieces.map((text) => {
        let key = kept.get(text);
        if (key !== undefined) return key;
        key = before?.get(text);
        if (key === undefined) {
          key = JSON.stringify([id, this.#session, this.#next]);
          this.#next += 1;
          parts.put({ key, copy: id, text });
        } else {
          reused.set(key, text);
        }
        kept.set(text, key);
        return key;
      });
      answered(copies.get(id), (old) => {
        const listed = new Set(Array.isArray(old?.parts) ? old.parts : []);
        // Another page may have written this copy since, and removed a piece this one kept.
        for (const [key, text] of reused) if (!listed.has(key)) parts.put({ key, copy: id, text });
        const used = new Set(order);
        for (const key of listed) if (!used.has(key)) parts.delete(key);
        copies.put({ id, parts: order, dirty, history });
        finish(kept);
      });
    }).then((kept) => { this.#kept.set(id, kept); });
  }

  // {raw, dirty, history}, or undefined when no copy is kept.
  get(id) {
    return this.#run('readonly', (copies, parts, finish) => answered(copies.get(id), (head) => {
      if (!Array.isArray(head?.parts)) return finish(head);
      answered(parts.index('copy').getAll(id), (records) => {
        const texts = new Map(records.map((record) => [record.key, record.text]));
        // A missing piece leaves no copy rather than a wrong one.
        if (!head.parts.every((key) => typeof texts.get(key) === 'string')) return finish(undefined);
        finish({ raw: head.parts.map((key) => texts.get(key)).join(''), dirty: head.dirty, history: head.history });
      });
    }));
  }

  delete(id) {
    this.#kept.delete(id);
    return this.#run('readwrite', (copies, parts) => answered(copies.get(id), (head) => {
      for (const key of new Set(Array.isArray(head?.parts) ? head.parts : [])) parts.delete(key);
      copies.delete(id);
    })).catch(() => {});
  }
}

// The length of a text given whole or in pieces.
export function textLength(text) {
  return typeof text === 'string' ? text.length : text.reduce((sum, piece) => sum + piece.length, 0);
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

  // `text` is the project text, or its pieces in order; `history` is
  // {steps: stored patches, oldest first, savedAt} (see History). Returns
  // whether the copy was kept (false when the storage refused it, for
  // example when full), or a promise of that for a large copy. A large copy
  // replaces the one before only once it is kept.
  write(id, text, dirty, history = null) {
    const pieces = typeof text === 'string' ? [text] : text;
    if (!this.isLarge(textLength(pieces))) {
      const wasLarge = this.#large !== null && this.#marker(id);
      try {
        this.#remember(id, JSON.stringify({ raw: pieces.join(''), dirty: dirty === true, history }));
        if (wasLarge) this.#large.delete(id);
        return true;
      } catch {
        if (!this.#large) return false;
      }
    }
    return this.#large.put(id, pieces, { dirty: dirty === true, history }).then(() => {
      this.#remember(id, JSON.stringify({ large: true, dirty: dirty === true }));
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
