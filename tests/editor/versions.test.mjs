// Saved versions: the store over IndexedDB, the Save Version form, and the
// history a version link opens with its read-only preview.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { editorWith, rect } from './helpers.mjs';
import { FakeIndexedDB } from './fake-indexeddb.mjs';
import { listSnapshots, saveSnapshot } from '../../editor/js/model/snapshots.js';
import { formatVersionLink, parseVersionLink } from '../../editor/js/model/version-link.js';

installDom();
const { saveVersionDialog, versionHistoryDialog } = await import('../../editor/js/view/versions-dialog.js');

const settle = () => new Promise((resolve) => setTimeout(resolve, 30));
const control = (name, root = document) => [...root.querySelectorAll('button')]
  .find((b) => (b.getAttribute('aria-label') || b.textContent).trim() === name) ?? null;

test('versions are stored per document, newest first, with their names cleaned', async () => {
  const idb = new FakeIndexedDB();
  await saveSnapshot(idb, { id: 'a', documentId: 'doc', name: '  First ', time: '2026-01-01T00:00:00.000Z', project: '{}' });
  await saveSnapshot(idb, { id: 'b', documentId: 'doc', name: '', time: '2026-02-01T00:00:00.000Z', project: '{}' });
  await saveSnapshot(idb, { id: 'c', documentId: 'other', name: 'x'.repeat(500), time: '2026-03-01T00:00:00.000Z', project: '{}' });
  const mine = await listSnapshots(idb, 'doc');
  assert.deepEqual(mine.map((r) => [r.id, r.name]), [['b', 'Untitled version'], ['a', 'First']]);
  assert.equal((await listSnapshots(idb, 'other'))[0].name.length, 200);
  assert.deepEqual(await listSnapshots(idb, 'none'), []);
  assert.equal(idb.opened, idb.closed, 'every open database is closed again');
  await assert.rejects(listSnapshots(undefined, 'doc'), /keeps no saved versions/);
});

test('a version link carries any ids, escaped, and reads back', () => {
  for (const [doc, snap] of [['accept-link', '0b9c-11'], ['a b/ü"%', 'none'], ['x', '']]) {
    const link = formatVersionLink(doc, snap);
    assert.match(link, /^zorla-version:[A-Za-z0-9%]+$/);
    assert.deepEqual(parseVersionLink(link), { documentId: doc, snapshotId: snap });
  }
});

test('the form saves the document under its name and closes; the history previews the linked version', async () => {
  document.body.replaceChildren();
  const idb = new FakeIndexedDB();
  const editor = editorWith([rect('card', 10, 10, { name: 'Card' })]);
  const notes = [];
  const notify = (text, options) => notes.push([text, options?.error === true]);
  const saving = saveVersionDialog({ editor, notify, idb, now: () => new Date('2026-05-01T00:00:00Z') });
  const form = document.querySelector('[role=dialog] form');
  form.querySelector('input').value = 'Checkpoint';
  form.requestSubmit();
  const record = await saving;
  assert.equal(document.querySelectorAll('[role=dialog]').length, 0, 'submitting closes the form');
  assert.equal(record.name, 'Checkpoint');
  const [stored] = await listSnapshots(idb, editor.doc.id);
  assert.equal(stored.id, record.id);
  assert.match(stored.project, /"Card"/);

  // The document changes after the save; the preview shows the version's own layers.
  editor.select([]);
  await versionHistoryDialog({ editor, notify, snapshotId: record.id, idb });
  const dialog = document.querySelector('[role=dialog]');
  assert.match(dialog.textContent, /Version history/);
  assert.match(dialog.querySelector('.version-preview').textContent, /Checkpoint \(read-only\).*Card/s);
  const copy = control('Copy local version link', dialog);
  assert.ok(copy && !copy.disabled);
  control('Close dialog', dialog).click();

  notes.length = 0;
  await versionHistoryDialog({ editor, notify, snapshotId: 'none', idb });
  assert.equal(document.querySelectorAll('[role=dialog]').length, 1, 'an unknown version still opens the history');
  assert.equal(control('Copy local version link'), null);
  assert.match(document.querySelector('[role=dialog]').textContent, /The saved version “none” is not in this editor's history\./);
  assert.deepEqual(notes, []);
  await settle();
});
