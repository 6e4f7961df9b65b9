// An in-memory IndexedDB with just what the version and recovery stores
// use: database versions, object stores keyed by a path, indexes read with
// getAll, and transactions over one or more stores that complete after
// their requests. With `refusePuts`, writes fail as a full disk's would
// (`refused` counts them); `putChars` counts the characters of the records
// put, as their JSON.
export class FakeIndexedDB {
  constructor() {
    this.databases = new Map();
    this.versions = new Map();
    this.opened = 0;
    this.closed = 0;
    this.refusePuts = false;
    this.refused = 0;
    this.putChars = 0;
  }

  open(name, version = 1) {
    const request = {};
    setTimeout(() => {
      let stores = this.databases.get(name);
      if (!stores) this.databases.set(name, stores = new Map());
      const upgrade = (this.versions.get(name) ?? 0) < version;
      this.versions.set(name, Math.max(version, this.versions.get(name) ?? 0));
      this.opened += 1;
      request.result = this.#database(stores);
      if (upgrade) request.onupgradeneeded?.();
      request.onsuccess?.();
    });
    return request;
  }

  #database(stores) {
    const fake = this;
    return {
      objectStoreNames: { contains: (n) => stores.has(n) },
      createObjectStore(n, { keyPath }) {
        const store = { keyPath, records: new Map(), indexes: new Map() };
        stores.set(n, store);
        return { createIndex: (index, path) => store.indexes.set(index, path) };
      },
      transaction() {
        let pending = 0;
        const tx = {};
        const answer = (result, refused = false) => {
          const request = {};
          pending += 1;
          setTimeout(() => {
            if (refused) {
              fake.refused += 1;
              request.error = new Error('QuotaExceededError');
              request.onerror?.();
              tx.error = request.error;
              setTimeout(() => tx.onabort?.());
              return;
            }
            request.result = result();
            request.onsuccess?.();
            pending -= 1;
            if (pending === 0) setTimeout(() => tx.oncomplete?.());
          });
          return request;
        };
        tx.objectStore = (n) => {
          const store = stores.get(n);
          return {
            put: (record) => answer(() => { fake.putChars += JSON.stringify(record).length; store.records.set(record[store.keyPath], structuredClone(record)); return record[store.keyPath]; }, fake.refusePuts),
            get: (key) => answer(() => structuredClone(store.records.get(key))),
            delete: (key) => answer(() => { store.records.delete(key); }),
            index: (index) => ({
              getAll: (key) => answer(() => [...store.records.values()].filter((r) => r[store.indexes.get(index)] === key).map((r) => structuredClone(r))),
            }),
          };
        };
        return tx;
      },
      close() { fake.closed += 1; },
    };
  }
}
