// Starts that never finish: counted per document, cleared a while after the
// window accepted the page, and two of them in a row open safe mode, from
// which "Restart normally" starts the editor again in place.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { project, bootedWindow } from './helpers.mjs';

installDom();
const { StartGuard, START_PREFIX } = await import('../../editor/js/model/start-guard.js');
const { RecoveryStore, MemoryStorage } = await import('../../editor/js/model/recovery.js');

function manual() {
  const due = new Set();
  return {
    due,
    set: (fn, ms) => { const handle = { fn, ms }; due.add(handle); return handle; },
    clear: (handle) => due.delete(handle),
    run() { for (const handle of [...due]) { due.delete(handle); handle.fn(); } },
  };
}

test('the start guard counts unfinished starts per document and forgets them once a start has lasted', () => {
  const storage = new MemoryStorage();
  const clock = manual();
  const guard = new StartGuard(storage, { timer: clock });
  guard.begin('a');
  guard.begin('b');
  assert.deepEqual([guard.safeMode('a'), guard.safeMode('b')], [false, false]);
  guard.begin('a');
  assert.deepEqual([guard.unfinished('a'), guard.safeMode('a'), guard.safeMode('b')], [2, true, false], 'each document counts its own starts');

  // A start the window accepted is finished three seconds later, unless the page is gone first.
  guard.begin('b');
  const cancel = guard.accepted('b');
  assert.equal([...clock.due][0].ms, 3000);
  cancel();
  clock.run();
  assert.equal(guard.unfinished('b'), 2, 'a page that went away before it settled does not finish its start');
  guard.accepted('b');
  clock.run();
  assert.equal(guard.unfinished('b'), 0);

  storage.setItem(`${START_PREFIX}c`, 'nonsense');
  assert.equal(guard.unfinished('c'), 0, 'an unreadable count is no count');
});

const count = (native, type) => native.messages.filter((m) => m.type === type).length;

test('two starts of a document that never finished open safe mode; "Restart normally" starts the document again in place', async () => {
  const storage = new MemoryStorage();
  new RecoveryStore(storage).write('doc-a', JSON.stringify(project({ id: 'doc-a', name: 'Crash' })), true);
  const bootstrap = { kind: 'recovery', documentId: 'doc-a', dirty: true };
  const guard = new StartGuard(storage);

  // Two starts that the page does not survive (it is gone before it settles).
  for (const expected of [1, 2]) {
    const page = await bootedWindow(storage, bootstrap);
    await page.start();
    assert.equal(page.native.state.name, 'Crash');
    assert.equal(page.root.querySelector('.safe-mode-banner'), null);
    assert.equal(guard.unfinished('doc-a'), expected);
    page.lifetime.abort();
  }

  const page = await bootedWindow(storage, bootstrap);
  await page.start();
  const banner = page.root.querySelector('.safe-mode-banner');
  assert.match(banner.textContent, /did not finish starting twice/);
  assert.equal(page.native.state.name, 'Safe Mode');
  assert.equal(page.native.state.placeholder, true);
  assert.equal(page.native.ready, true);
  assert.equal(guard.unfinished('doc-a'), 2, 'a safe start is not counted');
  assert.equal(JSON.parse(new RecoveryStore(storage).read('doc-a').raw).name, 'Crash', 'the recovery copy is left alone');

  const restart = [...banner.querySelectorAll('button')].find((b) => b.textContent === 'Restart normally');
  page.native.ready = false;
  restart.click();
  await new Promise((resolve) => setTimeout(resolve, 50));
  assert.equal(count(page.native, 'bootstrap'), 2, 'the bootstrap is asked for again');
  assert.equal(count(page.native, 'ready'), 2, 'and the page reports ready again');
  assert.equal(page.native.ready, true);
  assert.equal(page.native.state.name, 'Crash');
  assert.equal(page.root.querySelector('.safe-mode-banner'), null);
  assert.equal(page.root.querySelectorAll('.pages-list').length, 1, 'one editor in the window');
  assert.equal(guard.unfinished('doc-a'), 1, 'the count was cleared, then raised for the new start');
  page.lifetime.abort();
});
