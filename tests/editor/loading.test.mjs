// The loading indicator when a text replaces the shown document: up and
// painted before a long text is read, down once it is drawn, and never up
// for a short one.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { connectedPage, project, rect } from './helpers.mjs';

const window = installDom();
const { resolveBootstrap } = await import('../../editor/js/model/bootstrap.js');
const { RecoveryStore, MemoryStorage } = await import('../../editor/js/model/recovery.js');
const { openingIndicator, showLoading } = await import('../../editor/js/view/loading.js');
const { counterIds } = await import('../../editor/js/model/ids.js');

// Frames come from the window, and each one is counted.
let frames = 0;
globalThis.requestAnimationFrame = (fn) => window.requestAnimationFrame((t) => { frames += 1; fn(t); });

// A project text of `count` rectangles; the first has no id, so reading the
// text asks for one: that moment is the parse.
function projectText(count, overrides = {}) {
  const nodes = Array.from({ length: count }, (_, i) => rect(`r${i}`, i % 100, Math.floor(i / 100)));
  delete nodes[0].id;
  return JSON.stringify(project({ pages: [{ id: 'p1', name: 'One', nodes }], ...overrides }));
}
const LONG = projectText(2000);
const SHORT = projectText(3);

// Watches `container` for the indicator and `ids` for the parse: what was
// shown (and how many frames had run since it went up) when the parse began.
function watch(container, ids) {
  const seen = { everUp: false, upAtFrame: null, atParse: null };
  const observer = new MutationObserver(() => {
    if (container.querySelector('.loading-indicator') && seen.upAtFrame === null) {
      seen.everUp = true;
      seen.upAtFrame = frames;
    }
  });
  observer.observe(container, { childList: true, subtree: true });
  const makeLayer = ids.layer;
  ids.layer = () => {
    if (!seen.atParse) {
      const indicator = container.querySelector('.loading-indicator');
      seen.atParse = { text: indicator?.textContent ?? null, framesSinceUp: indicator ? frames - seen.upAtFrame : null };
    }
    return makeLayer();
  };
  return { seen, stop: () => observer.disconnect() };
}

const fileBoot = { kind: 'file', raw: JSON.stringify(project()) };
// What replaces the document, its answer, and the indicator's words: another
// project is not named until read; the same one keeps its name.
const OPENS = [
  ['a project opened into the window', (page, text) => page.window.__studioDocument(text), true, 'Opening the document…'],
  ['the saved file reverted to', (page, text) => page.window.__studioNative('revert', text), true, 'Opening “Plan”…'],
  ['a version restored', (page, text) => page.window.__studioNative('restore-version', text), true, 'Opening “Plan”…'],
  ['the saved file changed outside', (page, text) => page.window.__studioNative('external-document', text), 'reloaded', 'Opening “Plan”…'],
];

test('a long text that replaces the document is read under a painted indicator; a short one shows none', async () => {
  for (const [what, open, answer, words] of OPENS) {
    for (const [length, text] of [['long', LONG], ['short', SHORT]]) {
      const container = document.createElement('div');
      document.body.replaceChildren(container);
      const page = await connectedPage(fileBoot, { container });
      const { seen, stop } = watch(container, page.editor.ids);
      const label = `${what}, ${length}`;
      assert.equal(await open(page, text), answer, label);
      await Promise.resolve();
      stop();
      assert.ok(seen.atParse, `${label}: the text was read`);
      assert.equal(page.editor.page.nodes.length, length === 'long' ? 2000 : 3, label);
      if (length === 'long') {
        assert.equal(seen.atParse.text, words, label);
        assert.ok(seen.atParse.framesSinceUp >= 1, `${label}: a frame was painted before the read`);
      } else {
        assert.equal(seen.everUp, false, label);
      }
      assert.equal(container.querySelector('.loading-indicator'), null, `${label}: gone after`);
    }
  }
});

test('the indicator comes down when the long text is refused', async () => {
  const foreign = projectText(2000, { id: 'someone-else' });
  const refusals = [
    ['open', (page) => page.window.__studioDocument(`${LONG.slice(0, -1)},`), (result) => assert.equal(result, false)],
    ['revert', (page) => page.window.__studioNative('revert', foreign), null],
    ['external', (page) => page.window.__studioNative('external-document', foreign), (result) => assert.equal(result, 'refused')],
  ];
  for (const [what, open, check] of refusals) {
    const container = document.createElement('div');
    document.body.replaceChildren(container);
    const page = await connectedPage(fileBoot, { container });
    const { seen, stop } = watch(container, page.editor.ids);
    if (check) check(await open(page));
    else await assert.rejects(open(page), /another project/, what);
    await Promise.resolve();
    stop();
    assert.equal(seen.everUp, true, `${what}: it was up while the text was read`);
    assert.equal(container.querySelector('.loading-indicator'), null, what);
    assert.equal(page.editor.page.nodes.length, 0, what);
  }
});

test('a change made while the indicator is painted keeps the outside change out', async () => {
  const container = document.createElement('div');
  document.body.replaceChildren(container);
  const page = await connectedPage(fileBoot, { container });
  const answer = page.window.__studioNative('external-document', LONG);
  page.editor.setEditing(true);
  assert.equal(await answer, 'busy');
  assert.deepEqual([page.editor.page.nodes.length, container.querySelector('.loading-indicator')], [0, null]);
});

test('a hidden window, which gets no frames, still takes the long text', async () => {
  const container = document.createElement('div');
  document.body.replaceChildren(container);
  const page = await connectedPage(fileBoot, { container });
  const frame = globalThis.requestAnimationFrame;
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  globalThis.requestAnimationFrame = () => 0;
  try {
    assert.equal(await page.window.__studioNative('revert', LONG), true);
    assert.equal(page.editor.page.nodes.length, 2000);
  } finally {
    delete document.visibilityState;
    globalThis.requestAnimationFrame = frame;
  }
});

test('at start-up a long recovery copy from storage is read under the indicator', async () => {
  for (const [length, text] of [['long', LONG], ['short', SHORT]]) {
    const container = document.createElement('div');
    document.body.replaceChildren(container);
    const recovery = new RecoveryStore(new MemoryStorage());
    recovery.write('project-1', text, true);
    const ids = counterIds();
    const { seen, stop } = watch(container, ids);
    const loading = openingIndicator(container, undefined);
    const start = await resolveBootstrap({ kind: 'recovery', documentId: 'project-1' }, { ids, recovery, beforeParse: loading.before });
    assert.equal(start.doc.pages[0].nodes.length, length === 'long' ? 2000 : 3, length);
    if (length === 'long') {
      assert.deepEqual([seen.atParse.text, seen.atParse.framesSinceUp >= 1], ['Opening the document…', true]);
      assert.ok(container.querySelector('.loading-indicator'), 'up until the views are drawn');
    } else {
      assert.equal(seen.everUp, false);
    }
    loading.remove();
    await Promise.resolve();
    stop();
    assert.equal(container.querySelector('.loading-indicator'), null, length);
  }
});

// Runs `body` with frames that come `frameMs` after they are asked for (never when null).
async function withFrames(frameMs, body) {
  const saved = globalThis.requestAnimationFrame;
  const asked = [];
  globalThis.requestAnimationFrame = (fn) => {
    asked.push(frameMs);
    if (frameMs !== null) setTimeout(() => { frames += 1; fn(performance.now()); }, frameMs);
    return asked.length;
  };
  try {
    return await body();
  } finally {
    globalThis.requestAnimationFrame = saved;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('the indicator waits for its frame when frames come, however slowly within its bound', async () => {
  await withFrames(30, async () => {
    const container = document.createElement('div');
    const before = frames;
    const element = await showLoading(container, 'Big', { wait: 5000 });
    assert.equal(frames - before, 1, 'resolved after the frame');
    assert.equal(container.querySelector('.loading-indicator'), element);
    assert.equal(element.textContent, 'Opening “Big”…');
  });
});

test('a frame the engine cannot give yet holds the reading back only for the bounded wait', async () => {
  for (const frameMs of [null, 2000]) {
    await withFrames(frameMs, async () => {
      const container = document.createElement('div');
      const before = frames;
      const started = performance.now();
      const outcome = await Promise.race([showLoading(container, undefined, { wait: 40 }), sleep(1500).then(() => 'held')]);
      assert.notEqual(outcome, 'held', `frames after ${frameMs} ms: the reading waited for the frame`);
      assert.ok(performance.now() - started >= 35, 'the frame had its chance');
      assert.equal(frames, before);
      assert.equal(container.querySelector('.loading-indicator'), outcome, 'up for when frames come');
    });
  }
});
