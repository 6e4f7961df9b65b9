// An in-memory IndexedDB with just what the version and recovery stores
// use: one database version, object stores keyed by a path, indexes read
// with getAll, and transactions that complete after their requests. With
// `refusePuts`, writes fail as a full disk's would (`refused` counts them).
export class FakeIndexedDB {
  constructor() { this.databases = new Map(); this.opened = 0; this.closed = 0; this.refusePuts = false; this.refused = 0; }

  open(name) {
    const request = {};
    setTimeout(() => {
      let stores = this.databases.get(name);
      const fresh = !stores;
      if (fresh) this.databases.set(name, stores = new Map());
      this.opened += 1;
      request.result = this.#database(stores);
      if (fresh) request.onupgradeneeded?.();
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
      transaction(n) {
        const store = stores.get(n);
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
        tx.objectStore = () => ({
          put: (record) => answer(() => { store.records.set(record[store.keyPath], structuredClone(record)); return record[store.keyPath]; }, fake.refusePuts),
          get: (key) => answer(() => structuredClone(store.records.get(key))),
          delete: (key) => answer(() => { store.records.delete(key); }),
          index: (index) => ({
            getAll: (key) => answer(() => [...store.records.values()].filter((r) => r[store.indexes.get(index)] === key).map((r) => structuredClone(r))),
          }),
        });
        return tx;
      },
      close() { fake.closed += 1; },
    };
  }
}
