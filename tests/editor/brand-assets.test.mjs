// Brand assets: the top-level frames of the selection, the page or every
// page, exported as one PNG each in a ZIP archive with a manifest; the
// sidebar's Assets tab, on which brand documents open.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installDom } from './dom.mjs';
import { bootedWindow, connectedPage, project, rect } from './helpers.mjs';
import { assetCountLabel, assetFileNames, assetsIn } from '../../editor/js/model/brand-assets.js';
import { TEMPLATES, templateDocument } from '../../editor/js/model/templates.js';
import { serializeProject } from '../../editor/js/model/document.js';
import { counterIds } from '../../editor/js/model/ids.js';

installDom();
const { createUi } = await import('../../editor/js/view/ui.js');
const { MemoryStorage } = await import('../../editor/js/model/recovery.js');

const frame = (id, x, extra = {}) => ({ id, type: 'frame', name: id, x, y: 0, width: 100, height: 50, fill: '#ffffff', ...extra });
const brand = project({
  workspace: 'brand',
  pages: [
    { id: 'p1', name: 'One', nodes: [
      frame('a', 0), rect('a-child', 10, 10, { parentId: 'a' }), rect('a-grandchild', 12, 12, { parentId: 'a-child' }),
      frame('b', 200), rect('b-child', 210, 10, { parentId: 'b' }),
      rect('loose', 400, 0), frame('hidden', 600, { visible: false }),
    ] },
    { id: 'p2', name: 'Two', nodes: [frame('c', 0)] },
  ],
});

test('which frames a scope exports', () => {
  const cases = [
    ['the page', 'page', [], ['a', 'b']],
    ['every page', 'all', [], ['a', 'b', 'c']],
    ['nothing selected', 'selection', [], []],
    ['a layer deep in a frame gives the frame', 'selection', ['a-grandchild'], ['a']],
    ['layers of two frames give both, in page order', 'selection', ['b-child', 'a-child', 'a'], ['a', 'b']],
    ['a top-level layer that is no frame is no asset', 'selection', ['loose'], []],
    ['an unknown id is ignored', 'selection', ['gone'], []],
  ];
  for (const [label, scope, selection, expected] of cases) {
    assert.deepEqual(assetsIn(brand, scope, { pageId: 'p1', selection }).map((asset) => asset.layer.id), expected, label);
  }
  assert.deepEqual(assetsIn(brand, 'page', { pageId: 'p2' }).map((asset) => asset.page.name), ['Two']);
  assert.throws(() => assetsIn(brand, 'everything', { pageId: 'p1' }), /Unknown asset scope/);
  assert.deepEqual([0, 1, 3].map(assetCountLabel), ['Export 0 assets', 'Export 1 asset', 'Export 3 assets']);
  const named = (...names) => assetFileNames(names.map((name) => ({ layer: { name, type: 'frame' } })));
  assert.deepEqual(named('Hero', 'hero', 'Hero', 'a/b', '', '..'), ['Hero.png', 'hero 2.png', 'Hero 3.png', 'a-b.png', 'Asset.png', 'Asset 2.png'],
    'unique without regard to case, and safe as file names');
});

// A PNG of the asked size, made by ImageMagick, in place of the canvas node lacks.
function pngOf(width, height) {
  return execFileSync('convert', ['-size', `${width}x${height}`, 'xc:#3b5bdb', 'png:-']).toString('base64');
}

const control = (name, root = document) => [...root.querySelectorAll('button,[role=tab]')]
  .find((el) => (el.getAttribute('aria-label') || el.textContent).trim() === name) ?? null;
function pick(label, value) {
  const field = document.querySelector(`[aria-label="${label}"]`);
  Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set.call(field, value);
  field.dispatchEvent(new window.Event(field.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

test('"Export assets" counts the scope\'s assets and saves their pictures with a manifest in a ZIP that unzip accepts', async () => {
  document.body.replaceChildren();
  const page = await connectedPage();
  const doc = templateDocument(TEMPLATES.find((t) => t.name === 'Campaign starter'), counterIds());
  assert.equal(await page.window.__studioDocument(serializeProject(doc)), true);
  const drawn = [];
  page.ui.renderRaster = async (svg, width, height, options) => {
    drawn.push({ svg, width, height, options });
    return { base64: pngOf(width, height), width, height, type: 'image/png' };
  };
  const views = createUi({
    editor: page.editor, notices: { show: () => {} }, recentColours: document.createElement('datalist'), storage: new MemoryStorage(),
    desktop: {}, textSearch: {}, layerList: {}, inspector: {}, missingFonts: {},
  });
  await views.openAssets(page.files);
  const dialog = document.querySelector('[role=dialog]');
  assert.equal(dialog.querySelector('[aria-label="Export scope"]').value, 'page', 'the page when nothing is selected');
  assert.ok(control('Export 3 assets', dialog));
  pick('Export scope', 'selection');
  assert.equal(control('Export 0 assets', dialog).disabled, true);
  const frames = doc.pages[0].nodes.filter((l) => !l.parentId);
  page.editor.select([doc.pages[0].nodes.find((l) => l.parentId === frames[1].id).id]);
  assert.equal(control('Export 1 asset', dialog).disabled, false, 'the count follows the selection');
  pick('Export scope', 'all');
  control('Export 3 assets', dialog).click();
  const name = 'Campaign starter-assets.zip';
  for (let i = 0; i < 200 && !page.native.files.has(name); i += 1) await settle();
  assert.ok(page.native.files.get(name)?.base64, `saved: ${[...page.native.files.keys()]}`);
  for (let i = 0; i < 50 && !/Exported/.test(dialog.querySelector('[role=status]').textContent); i += 1) await settle();
  assert.equal(dialog.querySelector('[role=status]').textContent, `Exported ${name}.`);

  // Each frame is drawn alone at its own size.
  assert.deepEqual(drawn.map((d) => [d.width, d.height, d.options.scale]), frames.map((f) => [f.width, f.height, 1]));
  frames.forEach((f, i) => {
    assert.ok(drawn[i].svg.includes(`data-node-id="${f.id}"`));
    assert.equal(frames.filter((other) => drawn[i].svg.includes(`data-node-id="${other.id}"`)).length, 1, `${f.name} is drawn alone`);
  });

  const dir = mkdtempSync(join(tmpdir(), 'zorla-assets-'));
  try {
    const file = join(dir, 'assets.zip');
    writeFileSync(file, Buffer.from(page.native.files.get(name).data, 'base64'));
    execFileSync('unzip', ['-tq', file], { stdio: 'pipe' });
    const pngs = frames.map((f) => `${f.name}.png`);
    assert.deepEqual(execFileSync('unzip', ['-Z1', file], { encoding: 'utf8' }).trim().split('\n'), ['manifest.json', ...pngs]);
    execFileSync('unzip', ['-q', file, '-d', join(dir, 'out')]);
    const manifest = JSON.parse(readFileSync(join(dir, 'out', 'manifest.json'), 'utf8'));
    assert.deepEqual(manifest.document, { id: doc.id, name: 'Campaign starter' });
    assert.deepEqual(manifest.assets.map((a) => [a.file, a.layerId, a.page, a.width, a.height]),
      frames.map((f) => [`${f.name}.png`, f.id, 'Campaign', f.width, f.height]));
    const sizes = execFileSync('identify', ['-format', '%wx%h ', ...pngs.map((png) => join(dir, 'out', png))], { encoding: 'utf8' }).trim();
    assert.equal(sizes, frames.map((f) => `${f.width}x${f.height}`).join(' '));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  control('Close dialog', dialog).click();
});

test('the sidebar\'s Assets tab lists the page\'s frames; brand documents open on it', async () => {
  const page = await bootedWindow(new MemoryStorage());
  await page.start();
  const tab = (name) => control(name, page.root.querySelector('[aria-label="Sidebar"]'));
  const assetsPanel = page.root.querySelector('.assets-panel');
  assert.deepEqual([tab('Layers').getAttribute('aria-selected'), assetsPanel.hidden], ['true', true], 'a design opens on its layers');

  assert.ok(await page.target.__studioDocument(JSON.stringify(brand)));
  assert.deepEqual([tab('Assets').getAttribute('aria-selected'), assetsPanel.hidden], ['true', false], 'a brand opens on its assets');
  assert.equal(page.root.querySelector('.sidebar-panel:not(.assets-panel)').hidden, true);
  assert.deepEqual([...assetsPanel.querySelectorAll('.asset-name')].map((e) => e.textContent), ['a', 'b']);
  assert.equal([...assetsPanel.querySelectorAll('.asset-size')][0].textContent, '100 × 50');

  tab('Layers').click();
  assert.equal(assetsPanel.hidden, true);
  assert.ok(await page.target.__studioDocument(JSON.stringify(project({ name: 'Plain' }))));
  assert.equal(assetsPanel.hidden, true, 'a design leaves the tab where it is');
  tab('Assets').click();
  assert.equal(assetsPanel.querySelector('.hint').textContent, 'Frames at the top of the page are the assets.');

  control('Export assets', assetsPanel).click();
  for (let i = 0; i < 50 && !document.querySelector('[role=dialog]'); i += 1) await settle();
  control('Export assets', assetsPanel).click();
  await settle();
  assert.equal(document.querySelectorAll('[role=dialog]').length, 1, 'asking again keeps the one dialog');
  const dialog = document.querySelector('[role=dialog]');
  assert.equal(dialog.getAttribute('aria-label'), 'Export assets');
  assert.deepEqual([...dialog.querySelectorAll('[aria-label="Export scope"] option')].map((o) => o.value), ['selection', 'page', 'all']);
  control('Close dialog', dialog).click();
  page.lifetime.abort();
});
