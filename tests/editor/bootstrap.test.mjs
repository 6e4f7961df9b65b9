import test from 'node:test';
import assert from 'node:assert/strict';
import { resolveBootstrap } from '../../editor/js/model/bootstrap.js';
import { RecoveryStore, MemoryStorage } from '../../editor/js/model/recovery.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { bytesToBase64 } from '../../editor/js/model/base64.js';
import { project, kiwi } from './helpers.mjs';

const raw = JSON.stringify(project({ name: 'From disk' }));

function context() {
  return { ids: counterIds(), recovery: new RecoveryStore(new MemoryStorage()) };
}

test('each bootstrap kind gives its document, dirty flag and placeholder flag', async () => {
  const cases = [
    ['new design', { kind: 'new', command: 'new' }, 'Untitled', false],
    ['new whiteboard', { kind: 'new', command: 'new-whiteboard' }, 'Untitled whiteboard', false],
    ['new with an unknown command', { kind: 'new', command: 'open' }, 'Untitled', false],
    ['project file', { kind: 'file', raw }, 'From disk', false],
    ['restored project file', { kind: 'file', raw, explicitOpen: false }, 'From disk', false],
    ['raw project handed over', { kind: 'recovery', raw, dirty: true }, 'From disk', true],
    ['fig import', { kind: 'fig', name: 'Board', data: bytesToBase64(kiwi(1, [1])) }, 'Board', true],
    ['bare recovery', { kind: 'recovery' }, 'Untitled', false],
    ['no bootstrap at all', null, 'Untitled', false],
  ];
  for (const [label, boot, name, dirty] of cases) {
    const result = await resolveBootstrap(boot, context());
    assert.equal(result.doc.name, name, label);
    assert.equal(result.dirty, dirty, label);
    assert.equal(result.placeholder, false, label);
  }
});

test('texts that cannot be shown give a placeholder with a notice', async () => {
  for (const boot of [
    { kind: 'file', raw: '{"format":"other"}' },
    { kind: 'file' },
    { kind: 'recovery', raw: 'nonsense', dirty: true },
    { kind: 'fig', name: 'X', data: 'not base64!' },
  ]) {
    const result = await resolveBootstrap(boot, context());
    assert.equal(result.placeholder, true, JSON.stringify(boot));
    assert.equal(typeof result.notice, 'string');
  }
});

test('recovery by document id finds that document, dirty when either side says so', async () => {
  const ctx = context();
  ctx.recovery.write('project-1', raw, false);
  ctx.recovery.write('other', JSON.stringify(project({ id: 'other', name: 'Other' })), true);

  let result = await resolveBootstrap({ kind: 'recovery', documentId: 'project-1', dirty: false }, ctx);
  assert.deepEqual([result.doc.id, result.doc.name, result.dirty], ['project-1', 'From disk', false]);
  result = await resolveBootstrap({ kind: 'recovery', documentId: 'project-1', dirty: true }, ctx);
  assert.equal(result.dirty, true);
  result = await resolveBootstrap({ kind: 'recovery', documentId: 'other', dirty: false }, ctx);
  assert.deepEqual([result.doc.name, result.dirty], ['Other', true]);

  result = await resolveBootstrap({ kind: 'recovery', documentId: 'gone', dirty: false }, ctx);
  assert.equal(result.doc.id, 'gone', 'the window keeps its document identity');
  assert.equal(result.dirty, true);
  assert.match(result.notice, /No local recovery copy/);
});

test('restoring the active document takes the copy written last when it has unsaved work', async () => {
  const ctx = context();
  let result = await resolveBootstrap({ kind: 'recovery', restoreActive: true }, ctx);
  assert.equal(result.doc.name, 'Untitled', 'nothing to restore: a new document');
  ctx.recovery.write('project-1', raw, true);
  ctx.recovery.write('other', JSON.stringify(project({ id: 'other', name: 'Other' })), false);
  ctx.recovery.write('project-1', raw, true);
  result = await resolveBootstrap({ kind: 'recovery', restoreActive: true }, ctx);
  assert.deepEqual([result.doc.id, result.dirty], ['project-1', true]);
  ctx.recovery.write('other', JSON.stringify(project({ id: 'other', name: 'Other' })), false);
  result = await resolveBootstrap({ kind: 'recovery', restoreActive: true }, ctx);
  assert.deepEqual([result.doc.name, result.dirty], ['Untitled', false], 'a saved document is not brought back as a copy');
});

test('a storage that refuses writes does not break the editor', () => {
  const full = new MemoryStorage();
  full.setItem = () => { throw new Error('QuotaExceededError'); };
  const store = new RecoveryStore(full);
  assert.equal(store.write('x', raw, true), false);
  assert.equal(store.read('x'), null);
});
