// The plug-in dialog and the widgets' canvas buttons as a user meets them:
// a chosen package file is reviewed before it can be installed, a run
// without its grants gets nothing, a granted run's proposal waits for
// review and applies as one step; a widget's buttons are controls named
// after the widget that follow the camera and run its actions.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { editorWith, rect } from './helpers.mjs';
import { bytesOf, counterPackage, pluginPackage, vmWorker } from './sandbox-worker.mjs';

installDom();
const { openLocalPlugins } = await import('../../editor/js/plugins/plugin-dialog.js');
const { WidgetOverlay } = await import('../../editor/js/widgets/widget-overlay.js');
const { readWidgetPackage } = await import('../../editor/js/widgets/widget-package.js');
const { insertWidget } = await import('../../editor/js/widgets/widget-runtime.js');
const { MemoryStorage } = await import('../../editor/js/model/recovery.js');
const { frameWorker, HOST_URL } = await import('../../editor/js/sandbox/sandbox-run.js');

const control = (name) => [...document.querySelectorAll('button, select, input')].find((e) => e.getAttribute('aria-label') === name || e.textContent.trim() === name);
const consoleText = () => document.querySelector('[aria-label="Plugin console"]').textContent;
const until = async (test, what) => {
  for (let i = 0; i < 200; i += 1) {
    if (test()) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.fail(`timed out: ${what}`);
};

// Answers the dialog's hidden file input with `bytes`, as the chooser would.
function choose(bytes) {
  const input = document.querySelector('input[type=file]');
  Object.defineProperty(input, 'files', { value: [new File([bytes], 'plugin.json')], configurable: true });
  input.dispatchEvent(new window.Event('change'));
}

test('a plug-in is reviewed, installed, run with only what was granted, and its proposal applied as one step', async () => {
  installDom();
  const editor = editorWith([rect('card', 10, 20)]);
  editor.select(['card']);
  const dialog = openLocalPlugins({ editor, storage: new MemoryStorage(), createWorker: vmWorker });
  assert.equal(control('Run local plugin').disabled, true, 'nothing to run before anything is installed');

  choose(bytesOf('{"format":"zorla-local-plugin"'));
  await until(() => document.querySelector('[role=alert]').textContent !== '', 'refusal');
  assert.equal(document.querySelector('[role=alert]').textContent, 'The package is not JSON.');
  assert.equal(control('Install local package'), undefined);

  choose(bytesOf(pluginPackage()));
  await until(() => control('Install local package'), 'review');
  assert.match(document.querySelector('.plugin-code').textContent, /zorla\.readSelection/, 'the code is shown before it is installed');
  control('Install local package').click();
  assert.equal(control('Installed plugin').value, 'local.accept');
  const grants = [...document.querySelectorAll('input[type=checkbox]')].map((b) => [b.getAttribute('aria-label'), b.checked]);
  assert.deepEqual(grants, [['Grant selection:read', false], ['Grant document:write', false]]);

  control('Run local plugin').click();
  await until(() => /stopped/.test(consoleText()), 'ungranted run ends');
  assert.match(consoleText(), /Acceptance stopped: Permission not granted: selection:read/);
  assert.equal(control('Apply reviewed plugin proposal'), undefined);

  for (const box of document.querySelectorAll('input[type=checkbox]')) box.click();
  control('Run local plugin').click();
  await until(() => consoleText().includes('sandbox refused undefined') && /Acceptance finished/.test(consoleText()), 'granted run');
  assert.equal(editor.page.nodes[0].x, 10, 'nothing changes before the proposal is applied');
  assert.match(document.querySelector('.plugin-proposal').textContent, /Change card: x 145/);
  control('Apply reviewed plugin proposal').click();
  assert.equal(editor.page.nodes[0].x, 145);
  assert.equal(control('Apply reviewed plugin proposal'), undefined);
  editor.undo();
  assert.equal(editor.page.nodes[0].x, 10, 'one undo takes it back');
  control('Close local plugins').click();
  assert.equal(document.querySelector('[role=dialog]'), null);
  assert.equal(dialog.element.isConnected, false);
});

test("a widget's buttons are named after it, follow the camera and run its actions", async () => {
  installDom();
  const editor = editorWith([]);
  const container = document.body.appendChild(document.createElement('main'));
  const canvas = container.appendChild(document.createElement('div'));
  const acted = [];
  new WidgetOverlay(container, canvas, editor, (id, action) => acted.push([id, action]));
  const pkg = readWidgetPackage(bytesOf(counterPackage())).package;
  editor.setCamera({ zoom: 1, panX: 0, panY: 0 });
  assert.equal((await insertWidget({ editor, pkg, createWorker: vmWorker })).ok, true);
  const layer = editor.page.nodes[0];
  const add = control('Counter: Add');
  assert.ok(add && control('Counter: Net'), 'one control per drawn button');
  assert.equal(add.style.left, `${layer.x + 12}px`);
  editor.setCamera({ zoom: 2, panX: 10, panY: 0 });
  assert.equal(control('Counter: Add').style.left, `${(layer.x + 12) * 2 + 10}px`);
  control('Counter: Net').click();
  assert.deepEqual(acted, [[layer.id, 'net']]);
  editor.undo();
  assert.equal(control('Counter: Add'), undefined, 'an undone insert takes its controls away');
  editor.redo();
  assert.ok(control('Counter: Add'));
});

test('a widget package is reviewed and installed before it can be inserted, and inserting closes the manager', async () => {
  installDom();
  const { openLocalWidgets } = await import('../../editor/js/widgets/widget-manager.js');
  const editor = editorWith([]);
  const notes = [];
  openLocalWidgets({ editor, storage: new MemoryStorage(), notify: (text) => notes.push(text), createWorker: vmWorker });
  assert.equal(control('Insert Counter'), undefined);
  choose(bytesOf(counterPackage({ permissions: ['selection:read'] })));
  await until(() => control('Install widget'), 'review');
  assert.deepEqual([...document.querySelectorAll('input[type=checkbox]')].map((b) => [b.getAttribute('aria-label'), b.checked]), [['Grant selection:read', false]]);
  control('Install widget').click();
  control('Insert Counter').click();
  assert.equal(document.querySelector('[role=dialog]'), null);
  await until(() => editor.page.nodes.length === 1, 'inserted');
  assert.deepEqual(editor.page.nodes[0].widget.state, { count: 0, note: '' });
  assert.deepEqual(notes, []);
});

test("package code's worker lives in a hidden opaque frame, and only that frame's wrapped messages reach the page", async () => {
  const realFetch = globalThis.fetch;
  globalThis.fetch = async () => ({ ok: true, text: async () => 'the worker script' });
  try {
    const worker = frameWorker();
    const frame = document.querySelector('iframe[title="Package sandbox"]');
    assert.equal(frame.getAttribute('sandbox'), 'allow-scripts');
    assert.equal(frame.src, HOST_URL.href);
    assert.equal(frame.hidden, true);
    const sent = [];
    frame.contentWindow.postMessage = (data) => sent.push(data);
    const got = [];
    const errors = [];
    worker.addEventListener('message', (event) => got.push(event.data));
    worker.addEventListener('error', (event) => errors.push(event.message));
    const from = (source, data) => window.dispatchEvent(new window.MessageEvent('message', { data, source }));

    from(window, { host: 'ready' });
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.deepEqual(sent, [], 'another window cannot start it');
    from(frame.contentWindow, { host: 'ready' });
    await until(() => sent.length === 1, 'the worker script sent to the frame');
    from(frame.contentWindow, { host: 'ready' });
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.deepEqual(sent, [{ host: 'start', source: 'the worker script' }], 'one start, only for its own frame');

    for (const data of [{ type: 'finished' }, [{ host: 'message', data: 1 }], { host: 'message' }, { host: 'other', data: 1 }, null, 'text']) {
      from(frame.contentWindow, data);
    }
    from(window, { host: 'message', data: { type: 'ready' } });
    from(frame.contentWindow, { host: 'message', data: { type: 'ready' } });
    from(frame.contentWindow, { host: 'error', message: 7 });
    assert.deepEqual(got, [{ type: 'ready' }]);
    assert.deepEqual(errors, ['The sandbox stopped with an error']);

    worker.postMessage({ type: 'run', code: 'x' });
    assert.deepEqual(sent.at(-1), { host: 'post', data: { type: 'run', code: 'x' } });
    const contentWindow = frame.contentWindow;
    worker.terminate();
    assert.equal(frame.isConnected, false);
    from(contentWindow, { host: 'message', data: { type: 'finished' } });
    assert.deepEqual(got, [{ type: 'ready' }]);
  } finally {
    globalThis.fetch = realFetch;
  }
});
