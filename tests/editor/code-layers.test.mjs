// Code layers: the guest frame removes the network objects before the
// layer's code runs and listens only to the page; the page's dialog makes a
// guest only on Run and stores source and preview as one undoable change;
// paint lists from a guest are checked item by item before they are drawn.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { installDom } from './dom.mjs';
import { editorWith } from './helpers.mjs';
import { checkPaintList, checkPreview, codeSourceOf } from '../../editor/js/code/code-source.js';
import { layerPicture } from '../../editor/js/model/shapes.js';

const require = createRequire(import.meta.url);
const GUEST = readFileSync(new URL('../../editor/sandbox/code-frame.html', import.meta.url), 'utf8');

// The guest page in a window of its own whose parent records what it is sent.
function guestWindow() {
  const { JSDOM } = require('jsdom');
  const posted = [];
  const before = {};
  const dom = new JSDOM(GUEST, {
    runScripts: 'dangerously',
    beforeParse(window) {
      window.fetch = () => Promise.resolve();
      window.EventSource = class {};
      for (const name of ['fetch', 'XMLHttpRequest', 'WebSocket', 'EventSource']) before[name] = typeof window[name];
      Object.defineProperty(window, 'parent', { value: { postMessage: (message) => posted.push(message) } });
    },
  });
  const window = dom.window;
  // Plain copies: the guest's objects belong to its own realm.
  const posts = () => JSON.parse(JSON.stringify(posted));
  const send = (data, source = window.parent) => window.dispatchEvent(new window.MessageEvent('message', { data, source }));
  return { window, posts, before, send };
}

test('the guest removes the network objects before the layer\u2019s code runs, and runs only what the page sends', () => {
  const { window, posts, before, send } = guestWindow();
  assert.deepEqual(before, { fetch: 'function', XMLHttpRequest: 'function', WebSocket: 'function', EventSource: 'function' });
  assert.deepEqual(posts(), [{ zorla: 'guest-ready' }]);
  const js = "window.seen=[typeof fetch,typeof XMLHttpRequest,typeof WebSocket,typeof EventSource];"
    + "document.getElementById('m').textContent='ran';";

  // From anyone but the page: nothing runs.
  send({ zorla: 'run', html: '<p id="m">start</p>', css: '', js }, window);
  assert.equal(window.seen, undefined);
  send({ zorla: 'run', html: '<p id="m">start</p>', css: 'p{color:red}', js });
  assert.deepEqual([...window.seen], ['undefined', 'undefined', 'undefined', 'undefined']);
  assert.equal(window.document.getElementById('m').textContent, 'ran');
  assert.equal(window.document.getElementById('zorla-code-style').textContent, 'p{color:red}');

  send({ zorla: 'run', html: '', css: '', js: 'throw new Error("broken")' });
  assert.deepEqual(posts().at(-1), { zorla: 'guest-error', message: 'broken' });
});

const box = (extra = {}) => ({
  kind: 'box', x: 10, y: 10, width: 60, height: 66, background: 'rgb(0, 0, 255)', radius: [6, 6, 6, 6],
  borders: [{ width: 6, color: 'rgb(255, 0, 0)', style: 'solid' }, ...Array(3).fill({ width: 0, color: 'rgb(0, 0, 0)', style: 'none' })],
  ...extra,
});
const word = (extra = {}) => ({ kind: 'text', text: 'Painted', x: 100, y: 90, width: 110, height: 37, font: 'normal 400 32px sans-serif', color: 'rgb(0, 0, 0)', ...extra });
const pixels = (extra = {}) => ({ kind: 'canvas', x: 240, y: 20, width: 40, height: 40, image: 'data:image/png;base64,iVBORw0KGgo=', ...extra });

test('a paint list is drawn only when every item is one the guest sends', () => {
  const good = [box(), word(), word({ font: 'italic 700 14px "Noto Sans CJK JP", sans-serif', text: '日本語' }), pixels()];
  assert.deepEqual(checkPaintList(good), good);
  assert.equal(checkPaintList(good).includes(good[0]), false, 'items are copies');
  const bad = [
    ['not a list', 'items'],
    ['unknown kind', [{ ...word(), kind: 'script' }]],
    ['coordinate not finite', [box({ x: Number.NaN })]],
    ['far away', [box({ y: 1e9 })]],
    ['negative size', [word({ width: -1 })]],
    ['colour that loads something', [box({ background: 'url(http://example.com/x.png)' })]],
    ['three radii', [box({ radius: [1, 2, 3] })]],
    ['a border missing', [box({ borders: box().borders.slice(1) })]],
    ['font with markup', [word({ font: '32px <b>' })]],
    ['word too long', [word({ text: 'x'.repeat(1001) })]],
    ['picture from the network', [pixels({ image: 'http://example.com/x.png' })]],
    ['picture not PNG', [pixels({ image: 'data:image/svg+xml;base64,PHN2Zz4=' })]],
    ['too many items', Array(4001).fill(word())],
  ];
  for (const [name, items] of bad) assert.equal(checkPaintList(items), null, name);
  assert.equal(checkPreview('data:image/png;base64,iVBORw0KGgo='), 'data:image/png;base64,iVBORw0KGgo=');
  assert.equal(checkPreview('data:text/html;base64,PGI+'), null);
});

function codeLayer(extra = {}) {
  return {
    id: 'code', type: 'code', name: 'Widget', x: 40, y: 40, width: 320, height: 200, fill: '#ff0000',
    code: { version: 1, html: '<p>hi</p>', css: 'p{color:red}', js: '', properties: [], values: {}, preview: 'none' },
    ...extra,
  };
}

async function dialogFor(layer) {
  installDom();
  const { openCodeDialog } = await import('../../editor/js/code/code-dialog.js');
  const editor = editorWith([layer]);
  const notes = [];
  const handle = openCodeDialog({ editor, layerId: layer.id, notify: (text) => notes.push(text) });
  const button = (name) => [...document.querySelectorAll('.code-layer-dialog button')].find((b) => b.textContent === name);
  const field = (label) => document.querySelector(`.code-layer-dialog textarea[aria-label="${label}"]`);
  return { editor, handle, button, field, notes };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 20));

test('only Run makes a sandboxed guest, and its source and preview are saved as one undoable change', async () => {
  const { editor, button, field } = await dialogFor(codeLayer());
  assert.equal(document.querySelectorAll('[data-guest-frame]').length, 0, 'inert until Run');
  assert.equal(field('HTML').value, '<p>hi</p>');
  field('JavaScript').value = "document.body.dataset.ran='yes'";
  button('Run code').click();
  const frames = document.querySelectorAll('[data-guest-frame]');
  assert.equal(frames.length, 1);
  assert.equal(frames[0].getAttribute('sandbox'), 'allow-scripts');
  assert.match(frames[0].getAttribute('src'), /^sandbox\/code-frame\.html$/);

  // The guest's side, played here: ready, then a picture when asked.
  const guest = frames[0].contentWindow;
  const heard = [];
  const preview = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==';
  guest.addEventListener('message', (event) => {
    heard.push(JSON.parse(JSON.stringify(event.data)));
    if (event.data.zorla === 'capture') window.dispatchEvent(new window.MessageEvent('message', { data: { zorla: 'preview', image: preview }, source: guest }));
  });
  // A message that claims to be the guest but comes from elsewhere is ignored.
  window.dispatchEvent(new window.MessageEvent('message', { data: { zorla: 'guest-ready' }, source: window }));
  await tick();
  assert.deepEqual(heard, []);
  window.dispatchEvent(new window.MessageEvent('message', { data: { zorla: 'guest-ready' }, source: guest }));
  await tick();
  assert.deepEqual(heard, [{ zorla: 'run', html: '<p>hi</p>', css: 'p{color:red}', js: "document.body.dataset.ran='yes'" }]);

  const versionBefore = editor.version;
  button('Save code and preview').click();
  await tick();
  assert.deepEqual(heard.at(-1), { zorla: 'capture', width: 320, height: 200, scale: 2 });
  assert.equal(document.querySelector('.code-layer-dialog'), null, 'the dialog closes');
  assert.equal(document.querySelectorAll('[data-guest-frame]').length, 0, 'and its guest goes with it');
  const saved = editor.page.nodes[0];
  assert.equal(codeSourceOf(saved).js, "document.body.dataset.ran='yes'");
  assert.equal(layerPicture(saved), preview, 'the preview is the layer\u2019s picture');
  assert.equal(saved.paints.filter((p) => p.type === 'image').length, 1);
  assert.equal(editor.version, versionBefore + 1, 'one change');
  editor.undo();
  assert.deepEqual(editor.page.nodes[0], codeLayer(), 'one undo takes back source and preview');
});

test('saving without a run keeps the code and draws no preview', async () => {
  const { editor, button, field } = await dialogFor(codeLayer());
  field('CSS').value = 'p{color:blue}';
  button('Save code and preview').click();
  await tick();
  const saved = editor.page.nodes[0];
  assert.equal(codeSourceOf(saved).css, 'p{color:blue}');
  assert.equal(saved.paints, undefined);
  assert.equal(document.querySelector('.code-layer-dialog'), null);
});

test('a save asked for before the guest has started waits for it to run the code first', async () => {
  const { editor, button } = await dialogFor(codeLayer());
  button('Run code').click();
  const guest = document.querySelector('[data-guest-frame]').contentWindow;
  const heard = [];
  const preview = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==';
  guest.addEventListener('message', (event) => {
    heard.push(event.data.zorla);
    if (event.data.zorla === 'capture') window.dispatchEvent(new window.MessageEvent('message', { data: { zorla: 'preview', image: preview }, source: guest }));
  });
  button('Save code and preview').click();
  await tick();
  assert.deepEqual(heard, [], 'nothing asked of a guest that has not started');
  window.dispatchEvent(new window.MessageEvent('message', { data: { zorla: 'guest-ready' }, source: guest }));
  await tick();
  assert.deepEqual(heard, ['run', 'capture']);
  assert.equal(layerPicture(editor.page.nodes[0]), preview);
});

test('Code Layer inserts a code layer, and the inspector offers "Edit code" for it alone', async () => {
  installDom();
  const { Inspector } = await import('../../editor/js/view/inspector.js');
  const { CommandRegistry } = await import('../../editor/js/command-registry.js');
  const { editorCommands } = await import('../../editor/js/actions/editor-commands.js');
  const editor = editorWith([{ id: 'plain', type: 'rectangle', name: 'Plain', x: 0, y: 0, width: 10, height: 10 }]);
  const registry = new CommandRegistry().registerAll(editorCommands(editor));
  const panel = document.createElement('aside');
  document.body.append(panel);
  const edited = [];
  new Inspector(panel, editor, registry, { editCode: (id) => edited.push(id) });
  const editButton = () => [...panel.querySelectorAll('button')].find((b) => b.textContent === 'Edit code');

  editor.select(['plain']);
  assert.equal(editButton(), undefined, 'not for other layers');
  await registry.run('insert-code');
  const [id] = editor.selection;
  const inserted = editor.page.nodes.find((l) => l.id === id);
  assert.equal(inserted.type, 'code');
  assert.deepEqual(codeSourceOf(inserted), inserted.code, 'a new layer carries every key of a code source');
  editButton().click();
  assert.deepEqual(edited, [id]);
});

test('a code layer of odd or missing size gets a guest of at least one pixel', async () => {
  for (const [width, height, frame] of [['wide', null, ['1', '1']], [0.4, 12.6, ['1', '13']], [9000, 200, ['4096', '200']]]) {
    const { button } = await dialogFor(codeLayer({ width, height }));
    button('Run code').click();
    const guest = document.querySelector('[data-guest-frame]');
    assert.deepEqual([guest.getAttribute('width'), guest.getAttribute('height')], frame, `${width} by ${height}`);
  }
});
