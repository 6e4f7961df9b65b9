// The crash journal, the autosave that clears it, and a recovering page that
// replays it over the recovery copy with the undo history intact.
import test from 'node:test';
import assert from 'node:assert/strict';
import { resolveBootstrap } from '../../editor/js/model/bootstrap.js';
import { LargeCopies, RecoveryStore, MemoryStorage } from '../../editor/js/model/recovery.js';
import { FakeIndexedDB } from './fake-indexeddb.mjs';
import { CrashJournal, replayJournal, JOURNAL_PREFIX } from '../../editor/js/model/crash-journal.js';
import { keepRecovery, REFUSED_COPY, REFUSED_JOURNAL, tooLargeForRecovery } from '../../editor/js/model/autosave.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { parseProject, projectPieces, serializeProject } from '../../editor/js/model/document.js';
import { Editor } from '../../editor/js/model/editor.js';
import { project, rect } from './helpers.mjs';

const KEY = `${JOURNAL_PREFIX}project-1`;

// Timers and idle callbacks that run only when the test says so.
function manual() {
  const due = new Set();
  return {
    due,
    set: (fn) => { const handle = { fn }; due.add(handle); return handle; },
    clear: (handle) => due.delete(handle),
    idle: (fn) => due.add({ fn }),
    run() { for (const handle of [...due]) { due.delete(handle); handle.fn(); } },
  };
}

function page(id) {
  return { id, name: id, nodes: [] };
}

function addPage(editor, id) {
  editor.commit({ ...editor.doc, pages: [...editor.doc.pages, page(id)] });
}

// A page over `storage` that keeps its document recoverable.
const shown = (doc) => parseProject(JSON.stringify(doc), counterIds()).doc;

function session(storage, doc = shown(project({ note: 'kept', pages: [{ id: 'p1', name: 'One', nodes: [rect('r1', 0, 0)] }] })), options = {}) {
  const clock = manual();
  const store = new RecoveryStore(storage);
  const journal = new CrashJournal(storage);
  const editor = new Editor(doc, { ids: counterIds(), dirty: options.dirty });
  const notices = [];
  const keeper = keepRecovery(editor, {
    store, journal, serialize: serializeProject, timer: clock, idle: clock.idle, notify: (text) => notices.push(text), ...options,
  });
  return { editor, clock, store, journal, notices, keeper };
}

async function recover(storage, dirty = true) {
  const start = await resolveBootstrap({ kind: 'recovery', documentId: 'project-1', dirty }, {
    ids: counterIds(500), recovery: new RecoveryStore(storage), journal: new CrashJournal(storage),
  });
  const editor = new Editor(start.doc, { dirty: start.dirty, ids: counterIds(900), history: start.history });
  return { editor, replayed: replayJournal(editor, start.journal ?? []) };
}

const pageIds = (editor) => editor.doc.pages.map((p) => p.id);

test('an edit reaches the journal while it is handled; the autosave stores the copy with its undo steps and removes the journal', () => {
  const storage = new MemoryStorage();
  const { editor, clock, store } = session(storage);
  assert.equal(store.read('project-1').history.steps.length, 0, 'a short document is copied at once when shown');
  addPage(editor, 'p2');
  const entries = JSON.parse(storage.getItem(KEY));
  assert.deepEqual(entries.map((e) => e.e), ['commit']);
  assert.equal(JSON.parse(store.read('project-1').raw).pages.length, 1, 'the copy waits for the autosave');
  addPage(editor, 'p3');
  assert.equal(JSON.parse(storage.getItem(KEY)).length, 2);
  assert.equal(clock.due.size, 1, 'a burst of edits asks for one autosave');
  clock.run();
  assert.equal(storage.getItem(KEY), null);
  const copy = store.read('project-1');
  assert.deepEqual(JSON.parse(copy.raw).pages.map((p) => p.id), ['p1', 'p2', 'p3']);
  assert.equal(copy.dirty, true);
  assert.equal(copy.history.steps.length, 2);
  assert.equal(copy.history.savedAt, 2, 'the saved state is two undos back');
});

test('the autosave keeps only the latest undo steps', () => {
  const storage = new MemoryStorage();
  const { editor, clock, store } = session(storage, undefined, { steps: 3 });
  for (const id of ['a', 'b', 'c', 'd', 'e']) addPage(editor, id);
  clock.run();
  const history = store.read('project-1').history;
  assert.equal(history.steps.length, 3);
  assert.equal(history.savedAt, null, 'the saved state is older than the steps kept');
});

test('a recovering page replays the journal over the copy, and undo walks back through the stored history', async () => {
  const storage = new MemoryStorage();
  const before = session(storage);
  const { editor } = before;
  addPage(editor, 'p2');
  before.clock.run();
  // Edits after the last autosave, of every kind the history knows; then the page dies.
  addPage(editor, 'p3');
  editor.undo();
  editor.redo();
  editor.commit({ ...editor.doc, name: 'A' }, { merge: 'name' });
  editor.commit({ ...editor.doc, name: 'AB' }, { merge: 'name' });
  const { note, ...withoutNote } = editor.doc;
  assert.equal(note, 'kept');
  editor.commit(withoutNote);
  editor.commit({ ...editor.doc, pages: editor.doc.pages.map((p) => (p.id === 'p1' ? { ...p, nodes: [rect('r1', 5, 5), rect('r2', 1, 1)] } : p)) });
  assert.equal(JSON.parse(storage.getItem(KEY)).length, 7);

  const { editor: after, replayed } = await recover(storage);
  assert.equal(replayed, 7);
  assert.equal(serializeProject(after.doc), serializeProject(editor.doc));
  assert.equal(after.dirty, true);
  // Both pages undo the same states, down to the state the copy began from.
  let steps = 0;
  while (editor.canUndo) {
    assert.equal(after.undo(), true, `undo ${steps + 1}`);
    editor.undo();
    assert.equal(serializeProject(after.doc), serializeProject(editor.doc), `after undo ${steps + 1}`);
    steps += 1;
  }
  assert.equal(after.canUndo, false);
  assert.equal(steps, 5, 'the merged name edits undo as one step');
  assert.deepEqual(pageIds(after), ['p1']);
  assert.equal(after.dirty, false, 'undoing back to the saved state is clean again');
});

test('two undos after recovery take back the replayed edit and then the one stored before', async () => {
  const storage = new MemoryStorage();
  const { editor, clock } = session(storage);
  addPage(editor, 'p2');
  clock.run();
  addPage(editor, 'p3');
  const { editor: after, replayed } = await recover(storage);
  assert.equal(replayed, 1);
  assert.deepEqual(pageIds(after), ['p1', 'p2', 'p3']);
  after.undo();
  assert.deepEqual(pageIds(after), ['p1', 'p2']);
  after.undo();
  assert.deepEqual(pageIds(after), ['p1']);

  // The recovered page journals its own edits after the ones it replayed.
  const again = session(storage, after.doc);
  assert.equal(storage.getItem(KEY), null, 'showing the recovered document copies it at once');
  addPage(again.editor, 'p4');
  assert.equal(JSON.parse(storage.getItem(KEY)).length, 1);
});

test('a journal that no longer fits the copy replays up to where it stops fitting', async () => {
  const storage = new MemoryStorage();
  const { editor, clock } = session(storage);
  addPage(editor, 'p2');
  clock.run();
  editor.commit({ ...editor.doc, name: 'Renamed' });
  editor.commit({ ...editor.doc, pages: editor.doc.pages.map((p) => (p.id === 'p2' ? { ...p, name: 'Two' } : p)) });
  const journal = storage.getItem(KEY);

  storage.setItem(KEY, `[{"e":"commit","p":{"garbage":1}},${journal.slice(1)}`);
  let recovered = await recover(storage);
  assert.equal(recovered.replayed, 0, 'an unreadable first entry stops the replay');
  assert.equal(recovered.editor.doc.name, 'Plan');

  // Another page wrote a copy in which the second page is gone.
  const store = new RecoveryStore(storage);
  const stored = store.read('project-1');
  const raw = JSON.parse(stored.raw);
  raw.pages = raw.pages.slice(0, 1);
  store.write('project-1', JSON.stringify(raw), true, null);
  storage.setItem(KEY, journal);
  recovered = await recover(storage);
  assert.equal(recovered.replayed, 1, 'the rename fits; the change to the missing page does not');
  assert.equal(recovered.editor.doc.name, 'Renamed');
  assert.deepEqual(pageIds(recovered.editor), ['p1']);
});

test('a refused recovery copy keeps the journal and says so once; a later copy clears it', () => {
  const storage = new MemoryStorage();
  const { editor, clock, notices } = session(storage);
  const setItem = storage.setItem.bind(storage);
  storage.setItem = (key, value) => {
    if (key.startsWith('zorla.recovery.')) throw new Error('QuotaExceededError');
    setItem(key, value);
  };
  addPage(editor, 'p2');
  clock.run();
  addPage(editor, 'p3');
  clock.run();
  assert.equal(JSON.parse(storage.getItem(KEY)).length, 2, 'the journal keeps every edit the copy lacks');
  assert.deepEqual(notices, [REFUSED_COPY]);
  storage.setItem = setItem;
  addPage(editor, 'p4');
  clock.run();
  assert.equal(storage.getItem(KEY), null);

  storage.setItem = () => { throw new Error('QuotaExceededError'); };
  addPage(editor, 'p5');
  assert.deepEqual(notices, [REFUSED_COPY, REFUSED_JOURNAL]);
});

test('a long document is copied when the page is idle, never while an edit is handled, and at once on flush', () => {
  const storage = new MemoryStorage();
  const doc = project();
  const { editor, clock, store, keeper } = session(storage, doc, { size: 1000, smallText: 10 });
  assert.equal(store.read('project-1'), null, 'opening a long document waits for the page to be idle');
  editor.commit({ ...editor.doc, name: 'Long 1' });
  editor.commit({ ...editor.doc, name: 'Long 2' });
  assert.equal(store.read('project-1'), null);
  assert.notEqual(storage.getItem(KEY), null, 'the journal is written at once all the same');
  clock.run(); // the autosave's delay, which asks for an idle moment
  clock.run();
  assert.equal(JSON.parse(store.read('project-1').raw).name, 'Long 2');
  assert.equal(storage.getItem(KEY), null);
  editor.markSaved();
  keeper.flush();
  assert.equal(store.read('project-1').dirty, false, 'a flush writes a stale copy at once');
  const writes = [];
  const write = store.write.bind(store);
  store.write = (...args) => { writes.push(args[0]); return write(...args); };
  clock.run();
  clock.run();
  assert.deepEqual(writes, [], 'a flushed copy is not written again');
});

// Timers on a clock the test moves; an idle callback runs at the next tick.
function timed() {
  let now = 0;
  const due = new Set();
  return {
    now: () => now,
    set: (fn, ms) => { const handle = { fn, at: now + ms }; due.add(handle); return handle; },
    clear: (handle) => due.delete(handle),
    idle(fn) { due.add({ fn, at: now }); },
    advance(ms) {
      const end = now + ms;
      for (;;) {
        const next = [...due].filter((h) => h.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!next) break;
        due.delete(next);
        now = next.at;
        next.fn();
      }
      now = end;
    },
  };
}

test('steady editing reaches the copy within seconds, that of a long document within half a minute, and the journal holds every edit meanwhile', async () => {
  const cases = [
    { what: 'short', options: {}, copiedBy: 5000 },
    { what: 'long', options: { size: 1000, smallText: 10 }, copiedBy: 30_000 },
  ];
  for (const { what, options, copiedBy } of cases) {
    const storage = new MemoryStorage();
    const clock = timed();
    const { editor, store } = session(storage, undefined, { ...options, timer: clock, idle: clock.idle });
    clock.advance(0);
    const copied = () => JSON.parse(store.read('project-1').raw).name;
    const opened = copied();
    let edits = 0;
    const edit = () => { edits += 1; editor.commit({ ...editor.doc, name: `Edit ${edits}` }); };
    // An edit every half second, never a pause long enough for the copy's delay.
    while (clock.now() < copiedBy - 500) { edit(); clock.advance(500); }
    if (what === 'long') {
      assert.equal(copied(), opened, 'a long document is not copied every few seconds');
      const { editor: recovered } = await recover(storage);
      assert.equal(recovered.doc.name, `Edit ${edits}`, 'the journal replays every edit made since');
    }
    edit();
    clock.advance(500);
    assert.match(copied(), /^Edit \d+$/, `${what}: steady editing reaches the copy by ${copiedBy} ms`);
    edit();
    clock.advance(1000);
    assert.equal(copied(), `Edit ${edits}`, `${what}: a pause in editing brings the copy up to date`);
  }
});

test('a placeholder document leaves the copy and the journal of the document it stands in for alone', () => {
  const storage = new MemoryStorage();
  const store = new RecoveryStore(storage);
  store.write('project-1', JSON.stringify(project()), true, null);
  const clock = manual();
  const editor = new Editor(project({ name: 'Safe Mode' }), { placeholder: true, ids: counterIds() });
  keepRecovery(editor, { store, journal: new CrashJournal(storage), serialize: serializeProject, timer: clock, idle: clock.idle });
  addPage(editor, 'p2');
  clock.run();
  assert.equal(storage.getItem(KEY), null);
  assert.equal(JSON.parse(store.read('project-1').raw).name, 'Plan');
});

// Storage that refuses what would take it past `quota` characters, as a
// browser's local storage does at a few megabytes.
class QuotaStorage extends MemoryStorage {
  #sizes = new Map();
  constructor(quota) { super(); this.quota = quota; }
  setItem(key, value) {
    const used = [...this.#sizes].reduce((n, [k, size]) => (k === key ? n : n + size), 0);
    if (used + key.length + String(value).length > this.quota) throw new Error('QuotaExceededError');
    this.#sizes.set(key, key.length + String(value).length);
    super.setItem(key, value);
  }
  removeItem(key) { this.#sizes.delete(key); super.removeItem(key); }
}

// Waits for the background writes of the fake IndexedDB (timers) until `done`.
async function until(done) {
  for (let i = 0; i < 500 && !done(); i += 1) await new Promise((resolve) => setTimeout(resolve, 10));
  assert.ok(done(), 'the background write ended');
}
const picture = (id, chars) => ({ id, type: 'image', name: id, x: 0, y: 0, width: 10, height: 10, image: `data:image/png;base64,${'A'.repeat(chars)}` });

// The text of the copy of `id` kept in the fake IndexedDB, pieces joined
// as its head lists them, or null; `keptParts` gives the records of its pieces.
function keptText(idb, id = 'project-1') {
  const stores = idb.databases.get('zorla-recovery');
  const head = stores?.get('copies')?.records.get(id);
  if (!head) return null;
  if (!Array.isArray(head.parts)) return head.raw;
  const texts = new Map(keptParts(idb, id).map((part) => [part.key, part.text]));
  return head.parts.map((key) => texts.get(key)).join('');
}
const keptParts = (idb, id = 'project-1') => [...(idb.databases.get('zorla-recovery')?.get('parts')?.records.values() ?? [])].filter((part) => part.copy === id);

function largeSession() {
  const storage = new QuotaStorage(6000);
  const idb = new FakeIndexedDB();
  const stores = () => ({
    store: new RecoveryStore(storage, { large: new LargeCopies(idb), smallChars: 2000 }),
    journal: new CrashJournal(storage),
  });
  const clock = manual();
  const notices = [];
  const editor = new Editor(shown(project({ pages: [{ id: 'p1', name: 'One', nodes: [] }] })), { ids: counterIds() });
  const { store, journal } = stores();
  keepRecovery(editor, { store, journal, serialize: serializeProject, timer: clock, idle: clock.idle, notify: (text) => notices.push(text) });
  const recoverLarge = async () => {
    const start = await resolveBootstrap({ kind: 'recovery', documentId: 'project-1', dirty: true }, { ids: counterIds(500), recovery: stores().store, journal: stores().journal });
    const recovered = new Editor(start.doc, { dirty: start.dirty, ids: counterIds(900), history: start.history });
    replayJournal(recovered, start.journal ?? []);
    return recovered;
  };
  const kept = () => keptText(idb);
  return { storage, kept, clock, notices, editor, recoverLarge, idb };
}

test('a copy too large for local storage is kept in IndexedDB, edits made while it is written stay in the journal, and a crash loses none', async () => {
  const { storage, kept, clock, notices, editor, recoverLarge } = largeSession();
  // A picture the journal cannot hold: the copy is written at once instead.
  editor.commit({ ...editor.doc, pages: [{ ...editor.doc.pages[0], nodes: [picture('big', 8000)] }] });
  await until(() => storage.getItem('zorla.recovery.project-1')?.includes('"large":true'));
  assert.equal(storage.getItem(KEY), null, 'the copy holds the edit, so no journal is left');
  assert.ok(storage.getItem('zorla.recovery.project-1').length < 100, 'local storage holds only a marker');
  let recovered = await recoverLarge();
  assert.equal(recovered.doc.pages[0].nodes[0].image.length, 8022);
  assert.equal(recovered.dirty, true);

  // An edit made while the next copy is being written is not cleared with it.
  editor.commit({ ...editor.doc, name: 'While writing 1' });
  clock.run();
  editor.commit({ ...editor.doc, name: 'While writing 2' });
  const journalled = () => JSON.parse(storage.getItem(KEY) ?? '[]').length;
  // Until the copy with the first edit is kept and the journal cleared after it.
  await until(() => kept()?.includes('While writing 1') && journalled() !== 2);
  assert.equal(journalled(), 1, 'the later edit stays in the journal');
  recovered = await recoverLarge();
  assert.deepEqual([recovered.doc.name, recovered.doc.pages[0].nodes.length], ['While writing 2', 1]);
  assert.deepEqual(notices, []);
});

test('when IndexedDB refuses the large copy too, the user is told once that recovery is off for this document', async () => {
  const { idb, clock, notices, editor, recoverLarge } = largeSession();
  editor.commit({ ...editor.doc, name: 'Small and kept' });
  clock.run();
  idb.refusePuts = true;
  editor.commit({ ...editor.doc, pages: [{ ...editor.doc.pages[0], nodes: [picture('big', 8000)] }] });
  await until(() => notices.length > 0);
  editor.commit({ ...editor.doc, name: 'Later' });
  clock.run();
  await until(() => idb.refused === 2);
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepEqual(notices, [tooLargeForRecovery(serializeProject(editor.doc).length)]);
  assert.match(notices[0], /^Recovery is off for this document: at about 1 MB it is more than this computer lets the editor keep for crash recovery\. Save the project to keep your work\.$/);
  assert.equal((await recoverLarge()).doc.name, 'Small and kept', 'the last copy kept is still there');
});

// A page of `count` rectangles, long enough to be kept in several pieces.
const longPage = (count) => Array.from({ length: count }, (_, i) => rect(`r${i}`, i, i));

test('a large copy is kept in pieces: an edit rewrites only what it changed, no piece is left over, and a crash recovers the edited page', async () => {
  const storage = new QuotaStorage(6000);
  const idb = new FakeIndexedDB();
  const store = () => new RecoveryStore(storage, { large: new LargeCopies(idb), smallChars: 2000 });
  const editor = new Editor(shown(project({ pages: [{ id: 'p1', name: 'One', nodes: longPage(2000) }] })), { ids: counterIds() });
  const keeper = keepRecovery(editor, { store: store(), journal: new CrashJournal(storage), serialize: projectPieces, timer: manual(), idle: () => {} });
  const first = serializeProject(editor.doc);
  const whole = first.length;
  // Each wait lasts until the write has ended, as the journal emptied by it shows.
  await until(() => keptText(idb) === first && storage.getItem('zorla.recovery.project-1')?.includes('"large":true'));
  assert.ok(idb.putChars > whole, 'the first copy is written whole');
  const recovered = async () => {
    const start = await resolveBootstrap({ kind: 'recovery', documentId: 'project-1', dirty: true }, { ids: counterIds(500), recovery: store(), journal: new CrashJournal(storage) });
    const again = new Editor(start.doc, { ids: counterIds(900), history: start.history });
    replayJournal(again, start.journal ?? []);
    return again;
  };

  // Each edit is written on its own; it costs its pieces, not the page.
  const edits = [
    ['one layer moved', (nodes) => nodes.map((node, i) => (i === 700 ? { ...node, x: 5000 } : node))],
    ['the name', null],
    ['a layer inserted', (nodes) => [...nodes, rect('new', 1, 1)]],
    ['the last hundred layers deleted', (nodes) => nodes.slice(0, -100)],
  ];
  for (const [what, change] of edits) {
    const before = idb.putChars;
    if (change) editor.commit({ ...editor.doc, pages: [{ ...editor.doc.pages[0], nodes: change(editor.doc.pages[0].nodes) }] });
    else editor.commit({ ...editor.doc, name: 'Renamed' });
    keeper.flush();
    const text = serializeProject(editor.doc);
    await until(() => keptText(idb) === text && storage.getItem(KEY) === null);
    const put = idb.putChars - before;
    assert.ok(put < whole / 4, `${what}: ${put} characters written of ${whole}`);
    const head = idb.databases.get('zorla-recovery').get('copies').records.get('project-1');
    assert.deepEqual(keptParts(idb).map((part) => part.key).sort(), [...new Set(head.parts)].sort(), `${what}: only the listed pieces are kept`);
    assert.equal(serializeProject((await recovered()).doc), serializeProject(editor.doc), `${what}: recovered`);
  }
});

test('two pages writing the same large copy in turn never leave it naming a piece the other removed', async () => {
  const storage = new QuotaStorage(6000);
  const idb = new FakeIndexedDB();
  const nodes = longPage(1200);
  const doc = (count, name) => shown(project({ name, pages: [{ id: 'p1', name: 'One', nodes: nodes.slice(0, count) }] }));
  const [first, second] = [new RecoveryStore(storage, { large: new LargeCopies(idb), smallChars: 2000 }), new RecoveryStore(storage, { large: new LargeCopies(idb), smallChars: 2000 })];
  for (const [writer, written] of [[first, doc(1200, 'A')], [second, doc(300, 'B')], [first, doc(1200, 'C')]]) {
    assert.equal(await writer.write('project-1', projectPieces(written), true), true);
    assert.equal((await new RecoveryStore(storage, { large: new LargeCopies(idb), smallChars: 2000 }).read('project-1')).raw, serializeProject(written));
  }
  // A piece gone missing leaves no copy rather than a wrong one.
  const parts = idb.databases.get('zorla-recovery').get('parts').records;
  parts.delete([...parts.keys()][3]);
  assert.equal(await new RecoveryStore(storage, { large: new LargeCopies(idb), smallChars: 2000 }).read('project-1'), null);
});

test('a large copy written whole, as before pieces, is still recovered, and the next write leaves only pieces', async () => {
  const storage = new QuotaStorage(6000);
  const idb = new FakeIndexedDB();
  const old = shown(project({ name: 'Written whole', pages: [{ id: 'p1', name: 'One', nodes: longPage(300) }] }));
  const records = new Map([['project-1', { id: 'project-1', raw: serializeProject(old), dirty: true, history: null }]]);
  idb.databases.set('zorla-recovery', new Map([['copies', { keyPath: 'id', records, indexes: new Map() }]]));
  idb.versions.set('zorla-recovery', 1);
  storage.setItem('zorla.recovery.project-1', JSON.stringify({ large: true, dirty: true }));
  storage.setItem('zorla.recovery-index', JSON.stringify(['project-1']));
  const store = new RecoveryStore(storage, { large: new LargeCopies(idb), smallChars: 2000 });
  const copy = await store.read('project-1');
  assert.deepEqual([copy.raw, copy.dirty], [serializeProject(old), true]);

  const edited = { ...old, name: 'In pieces' };
  assert.equal(await store.write('project-1', projectPieces(edited), false), true);
  assert.equal(keptText(idb), serializeProject(edited));
  assert.equal(records.get('project-1').raw, undefined, 'the whole text is gone');
  await store.remove('project-1');
  await until(() => keptParts(idb).length === 0 && !records.has('project-1'));
});
