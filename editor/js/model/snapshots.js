// Named saved versions of a project, kept in the page's IndexedDB: database
// "tessaron-projects", object store "snapshots" keyed by "id", with an index
// on "documentId". A record: { id, documentId, name, time, project } where
// `project` is the project's text when it was saved.

const DATABASE = 'tessaron-projects';
const STORE = 'snapshots';
const MAX_NAME = 200;

function settled(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('The version store failed.'));
  });
}

function openStore(idb) {
  if (!idb) return Promise.reject(new Error('This browser keeps no saved versions.'));
  const request = idb.open(DATABASE, 1);
  request.onupgradeneeded = () => {
    const store = request.result.createObjectStore(STORE, { keyPath: 'id' });
    store.createIndex('documentId', 'documentId');
  };
  return settled(request);
}

async function withStore(idb, mode, work) {
  const db = await openStore(idb);
  try {
    const tx = db.transaction(STORE, mode);
    const done = new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error ?? new Error('The version store failed.'));
      tx.onabort = () => reject(tx.error ?? new Error('Saving the version was cancelled.'));
    });
    const result = await work(tx.objectStore(STORE));
    await done;
    return result;
  } finally {
    db.close();
  }
}

export function snapshotName(name) {
  const text = typeof name === 'string' ? name.trim().slice(0, MAX_NAME) : '';
  return text || 'Untitled version';
}

// Stores a version of the project text; resolves to the stored record.
export function saveSnapshot(idb, { id, documentId, name, time, project }) {
  const record = { id, documentId, name: snapshotName(name), time, project };
  return withStore(idb, 'readwrite', (store) => settled(store.put(record))).then(() => record);
}

// The document's versions, newest first.
export async function listSnapshots(idb, documentId) {
  const records = await withStore(idb, 'readonly', (store) => settled(store.index('documentId').getAll(documentId)));
  return [...records].sort((a, b) => String(b.time).localeCompare(String(a.time)));
}
