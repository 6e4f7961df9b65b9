// Prototype and site packages: archives unzip reads, with their page at the
// root; the prototype's player moves between frames and loads nothing from
// the network; the site's nodes and style sheet; "new-site" opens a site
// document in a window of its own.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildZip } from '../../editor/js/export/zip-writer.js';
import { PLAYER_SOURCE, prototypeArchiveName, prototypeEntries, prototypeFrames } from '../../editor/js/export/prototype.js';
import { siteArchiveName, siteEntries, siteParts } from '../../editor/js/export/site.js';
import { prototypeArchive } from '../../editor/js/view/prototype-share.js';
import { isSite, newSiteDocument } from '../../editor/js/model/site.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { connectedPage, editorWith, rect } from './helpers.mjs';
import { installDom } from './dom.mjs';

function unpacked(bytes, fn) {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-packages-'));
  try {
    const archive = join(dir, 'package.zip');
    writeFileSync(archive, bytes);
    execFileSync('unzip', ['-tq', archive]);
    const names = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).split('\n').filter(Boolean);
    execFileSync('unzip', ['-oq', archive, '-d', join(dir, 'out')]);
    return fn(names, (name) => readFileSync(join(dir, 'out', name), 'utf8'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Addresses a page would load: src, href and url() values, and script text
// that names a network scheme.
function networkLoads(html) {
  const found = [];
  for (const m of html.matchAll(/\b(?:src|href)\s*=\s*["']?\s*(https?:[^"'\s>]*)/gi)) found.push(m[1]);
  for (const m of html.matchAll(/url\(\s*["']?\s*(https?:[^"')]*)/gi)) found.push(m[1]);
  return found;
}

const frames = [
  { id: 'f1', type: 'frame', name: 'Start', x: 0, y: 0, width: 200, height: 120, fill: '#ffffff' },
  rect('card', 20, 20, { parentId: 'f1', width: 80, height: 40, fill: '#ff0000' }),
  { id: 'f2', type: 'frame', name: 'Next', x: 300, y: 0, width: 200, height: 120, fill: '#3b5bdb' },
  { id: 'loose', type: 'ellipse', name: 'Loose', x: 600, y: 0, width: 20, height: 20, fill: '#00ff00' },
];

test('a prototype archive holds its page and a classic player, every frame an inline SVG', async () => {
  const page = await connectedPage({ kind: 'file', raw: JSON.stringify({ format: 'tessaron-ui', version: 2, id: 'pr', name: 'Player', pages: [{ id: 'p', name: 'One', nodes: frames }] }) });
  assert.deepEqual(prototypeFrames(page.editor.page).map((f) => f.id), ['f1', 'f2'], 'top-level frames only, in page order');
  const archive = await prototypeArchive(page.editor, page.files);
  assert.equal(archive.name, 'Player-prototype.zip');
  assert.equal(archive.frames, 2);
  unpacked(archive.bytes, (names, read) => {
    assert.deepEqual(names, ['index.html', 'player.js']);
    const html = read('index.html');
    assert.equal(html.match(/<section class="prototype-frame"/g).length, 2);
    assert.equal(html.match(/<svg /g).length, 2);
    assert.match(html, /<script src="player.js"><\/script>/);
    assert.doesNotMatch(html, /type="module"/, 'module scripts do not run from file://');
    assert.match(html, /fill="#ff0000"/);
    assert.deepEqual(networkLoads(html), []);
    assert.equal(read('player.js'), PLAYER_SOURCE);
    assert.doesNotMatch(PLAYER_SOURCE, /https?:|fetch|XMLHttpRequest|import\(/);
  });
});

test('a page without frames plays as one frame, and the archive is named after the document', async () => {
  const editor = editorWith([rect('r', 0, 0)]);
  assert.deepEqual(prototypeFrames(editor.page), []);
  const files = { svgOf: async (ids) => ({ text: `<svg xmlns="http://www.w3.org/2000/svg">${ids === null ? 'page' : ids.join()}</svg>` }) };
  const archive = await prototypeArchive(editor, files);
  assert.equal(archive.frames, 1);
  assert.equal(prototypeArchiveName({ name: 'a/b: c' }), 'a-b- c-prototype.zip');
  unpacked(archive.bytes, (names, read) => assert.match(read('index.html'), /<svg[^>]*>page<\/svg>/));
});

test('the player shows one frame at a time and moves on clicks and arrow keys', () => {
  const window = installDom(prototypeEntries('Deck', [{ name: 'A', svg: '<svg><rect/></svg>' }, { name: 'B', svg: '<svg></svg>' }, { name: 'C', svg: '<svg></svg>' }])[0].data);
  new Function(PLAYER_SOURCE)();
  const shown = () => [...document.querySelectorAll('.prototype-frame')].map((f) => !f.hidden);
  const counter = () => document.querySelector('.prototype-counter').textContent;
  assert.deepEqual(shown(), [true, false, false]);
  assert.equal(counter(), '1 / 3');
  document.querySelectorAll('.prototype-frame')[0].click();
  assert.deepEqual(shown(), [false, true, false]);
  document.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowRight' }));
  document.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowRight' }));
  assert.deepEqual(shown(), [true, false, false], 'after the last frame comes the first');
  document.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowLeft' }));
  assert.equal(counter(), '3 / 3');
  document.querySelectorAll('.prototype-frame')[2].dispatchEvent(new window.MouseEvent('click', { shiftKey: true, bubbles: true }));
  assert.equal(counter(), '2 / 3');
});

test('a site archive has index.html at its root, a linked styles.css and a node per layer', async () => {
  const doc = newSiteDocument(counterIds());
  assert.ok(isSite(doc));
  const layers = doc.pages[0].nodes.length;
  unpacked(await buildZip(siteEntries(doc)), (names, read) => {
    assert.deepEqual(names, ['index.html', 'styles.css']);
    const html = read('index.html');
    const css = read('styles.css');
    assert.match(html, /<link rel="stylesheet" href="styles.css">/);
    const classes = [...html.matchAll(/class="node node-\w+ (n-[\w-]+)"/g)].map((m) => m[1]);
    assert.equal(classes.length, layers);
    for (const name of classes) assert.ok(css.includes(`.${name}{`), `${name} has its rule`);
    assert.match(html, /A page that works on its own/);
    assert.deepEqual(networkLoads(html + css), []);
  });
  assert.equal(siteArchiveName(doc), 'Untitled site-site.zip');
});

test('site nodes sit within their parent, keep text as text and refuse unsafe values', () => {
  const doc = {
    name: 'S',
    pages: [{ id: 'p', name: 'P', nodes: [
      { id: 'f', type: 'frame', name: 'F', x: 100, y: 50, width: 300, height: 200, fill: '#123456' },
      { id: 't', parentId: 'f', type: 'text', name: 'T', x: 110, y: 70, width: 100, height: 20, text: '<b>&</b>', fill: 'red', fontFamily: 'x;}body{display:none' },
      { id: 'same id', parentId: 'f', type: 'rectangle', x: 100, y: 50, width: 10, height: 10, fill: 'url(https://x.test/a.png)' },
      { id: 'same_id', type: 'ellipse', x: 0, y: 0, width: 10, height: 10, fill: '#0f0', visible: true },
      { id: 'hidden', type: 'rectangle', x: 0, y: 0, width: 10, height: 10, visible: false },
    ] }],
  };
  const { body, css } = siteParts(doc);
  assert.match(body, /&lt;b&gt;&amp;&lt;\/b&gt;/);
  assert.match(css, /\.n-t\{left:10px;top:20px;width:100px;height:20px;color:red\}/);
  assert.match(css, /\.n-f\{left:100px;top:50px;width:300px;height:200px;background:#123456\}/);
  assert.doesNotMatch(css, /display:none|https:/);
  assert.match(body, /n-same_id"/);
  assert.match(body, /n-same_id_"/, 'two ids that read the same once made safe keep apart');
  assert.doesNotMatch(body, /n-hidden/);
  assert.match(css, /\.n-same_id_\{[^}]*border-radius:50%/);
});

test('"new-site" opens a site document through the desktop', async () => {
  const page = await connectedPage();
  assert.equal(await page.native.command(page.window, 'new-site'), true);
  const opened = page.native.messages.filter((m) => m.type === 'openDocument');
  assert.equal(opened.length, 1);
  const doc = JSON.parse(opened[0].raw);
  assert.equal(doc.workspace, 'site');
  assert.equal(doc.format, 'tessaron-ui');
  assert.notEqual(doc.id, page.editor.doc.id, 'a document of its own');
  assert.equal(page.editor.doc.workspace, 'design', 'the window it came from keeps its document');
});

test('an offered archive can be saved only once built, and the status says how the save went', async () => {
  installDom();
  const { offerArchive } = await import('../../editor/js/view/archive-offer.js');
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
  const saves = [];
  const answers = [() => true, () => false, () => Promise.reject(new Error('Disk full'))];
  const host = { save: (...args) => { saves.push(args); return answers.shift()(); } };
  const save = document.createElement('button');
  const status = document.createElement('p');
  let finish;
  offerArchive({ save, status, host, what: 'site', build: () => new Promise((resolve) => { finish = resolve; }) });
  assert.equal(save.disabled, true);
  save.click();
  assert.deepEqual(saves, [], 'nothing to save yet');
  finish({ name: 'S-site.zip', bytes: new Uint8Array([80, 75]) });
  await tick();
  assert.equal(save.disabled, false);
  assert.equal(status.textContent, 'Ready to save as S-site.zip.');
  for (const expected of ['Saved S-site.zip.', 'The site was not saved.', 'The site was not saved: Disk full']) {
    save.click();
    await tick();
    assert.equal(status.textContent, expected);
  }
  assert.deepEqual(saves[0], ['S-site.zip', 'UEs=', true, false]);

  const broken = document.createElement('button');
  await offerArchive({ save: broken, status, host, what: 'prototype', build: async () => { throw new Error('No frames'); } });
  assert.equal(status.textContent, 'The prototype could not be built: No frames');
  assert.equal(broken.disabled, true);
});

// Archives and animations are saved through the page's Files, which hears
// from the desktop which file it wrote and, on a failure, why in words.
test('a file saved from a dialog names the file written, or says in words why it was not', async () => {
  installDom();
  const { Files } = await import('../../editor/js/actions/files.js');
  const { offerArchive } = await import('../../editor/js/view/archive-offer.js');
  const full = '“S-site.zip” was not saved because the disk is full. Free some space on it, or choose a folder on another disk.';
  let files;
  const answers = [
    async () => { files.noteSaved({ name: 'renamed.zip', saved: true }); return true; },
    async () => true,
    async () => { files.noteSaved({ name: 'S-site.zip', saved: false, notice: full }); return false; },
    async () => false,
    async () => { throw new Error('Operation not permitted'); },
  ];
  files = new Files({ editor: editorWith([]), host: { save: () => answers.shift()() }, ui: { notify() {} } });
  const save = document.createElement('button');
  const status = document.createElement('p');
  await offerArchive({ save, status, host: null, saveFile: (name, base64) => files.saveFile(name, base64), what: 'site',
    build: async () => ({ name: 'S-site.zip', bytes: new Uint8Array([80, 75]) }) });
  const expected = ['Saved renamed.zip.', 'Saved S-site.zip.', full, 'The site was not saved.',
    '“S-site.zip” was not saved: Operation not permitted'];
  for (const text of expected) {
    save.click();
    for (let i = 0; i < 20 && save.disabled; i += 1) await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.equal(status.textContent, text);
  }
});

test('the site bar holds its controls only while the document is a site', async () => {
  installDom();
  const { SiteBar } = await import('../../editor/js/view/site-bar.js');
  const { Editor } = await import('../../editor/js/model/editor.js');
  const editor = editorWith([rect('r', 0, 0)]);
  const bar = new SiteBar(editor, {}, null);
  const names = () => [...bar.element.querySelectorAll('button')].map((b) => b.textContent);
  assert.deepEqual(names(), []);
  assert.equal(bar.element.hidden, true);
  editor.load(newSiteDocument(counterIds(900)), { dirty: false });
  assert.deepEqual(names(), ['Preview', 'Export site'], 'a site opened in place gets them');
  const site = new SiteBar(new Editor(newSiteDocument(counterIds()), { ids: counterIds(50) }), {}, null);
  assert.deepEqual([...site.element.querySelectorAll('button')].map((b) => b.textContent), ['Preview', 'Export site']);
  assert.equal(site.element.hidden, false);
});
