// The export dialog as the self-tests and users drive it: controls found by
// their accessible names, the format picked through the select's own value
// setter, files saved through the desktop's save request.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installDom } from './dom.mjs';
import { connectedPage } from './helpers.mjs';
import { base64ToBytes } from '../../editor/js/model/base64.js';
import { rasterPlan } from '../../editor/js/export/raster.js';
import { MemoryStorage } from '../../editor/js/model/recovery.js';

installDom();
const { createUi } = await import('../../editor/js/view/ui.js');

// Two frames side by side, a red card and a text in the first.
function node(id, type, name, parentId, x, y, width, height, extra = {}) {
  return { id, type, name, parentId, x, y, width, height, rotation: 0, fill: '#e4d8f5', opacity: 1, visible: true,
    text: 'Base', fontSize: 24, fontFamily: 'Inter', fontWeight: 400, ...extra };
}
function exportsProject(nodes) {
  return JSON.stringify({
    format: 'tessaron-ui', version: 2, id: 'accept-export', name: 'Exports', updatedAt: '2026-10-31T00:00:00.000Z', colors: [],
    pages: [{ id: 'accept-export-page', name: 'Artwork', comments: [], nodes: nodes ?? [
      node('accept-frame', 'frame', 'Frame one', null, 100, 100, 200, 160),
      node('accept-rect', 'rectangle', 'Card', 'accept-frame', 120, 120, 120, 80, { fill: '#ff0000' }),
      node('accept-text', 'text', 'Label', 'accept-frame', 120, 210, 160, 32),
      node('accept-frame-2', 'frame', 'Frame two', null, 400, 100, 200, 160),
    ] }],
  });
}
const ALL = ['accept-frame', 'accept-rect', 'accept-text', 'accept-frame-2'];
const SCRIPT = [node('accept-text', 'text', 'Script', null, 40, 40, 900, 120,
  { fontFamily: 'Caveat', fontSize: 72, text: 'Hamburgefonstiv', fill: '#000000' })];

// A page showing the project, whose pictures are recorded rather than drawn
// (node has no canvas): each request answers with the size the renderer
// would give.
async function exportPage(raw = exportsProject()) {
  document.body.replaceChildren();
  const page = await connectedPage({ kind: 'new', command: 'new' });
  assert.equal(await page.window.__studioDocument(raw), true);
  page.pictures = [];
  page.ui.renderRaster = async (svg, width, height, options) => {
    page.pictures.push({ svg, width, height, options });
    const plan = rasterPlan(width, height, options);
    return { base64: 'iVBORw0KGgo=', width: plan.width, height: plan.height, type: plan.type };
  };
  const views = createUi({
    editor: page.editor, notices: { show: () => {} }, recentColours: document.createElement('datalist'), storage: new MemoryStorage(),
    desktop: {}, textSearch: {}, layerList: {}, inspector: {}, missingFonts: {},
  });
  page.ui.openExport = views.openExport;
  return page;
}

// The self-tests' way of finding controls: buttons, tabs and menu items by
// their aria-label, else their trimmed text.
function control(name, root = document) {
  return [...root.querySelectorAll('button,[role=tab],[role=menuitem]')]
    .find((el) => ((el.getAttribute('aria-label') || el.textContent).trim()) === name) ?? null;
}
function pick(label, value) {
  const field = document.querySelector(`[aria-label="${label}"]`);
  Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set.call(field, value);
  field.dispatchEvent(new window.Event(field.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));
}
const dialogs = () => document.querySelectorAll('[role=dialog]');
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

// Picks the format, clicks its control, and waits for the save.
async function exportAs(page, format) {
  pick('Export file format', format);
  const button = control(`Export ${format.toUpperCase()}`, dialogs()[0]);
  assert.ok(button, `a control named Export ${format.toUpperCase()}`);
  const before = page.native.files.size;
  button.click();
  for (let i = 0; i < 50 && page.native.files.size === before; i += 1) await settle();
}

function closeAll() {
  for (const dialog of dialogs()) control('Close dialog', dialog).click();
  assert.equal(dialogs().length, 0, 'closing removes the dialog');
}

test('the dialog exports the selection, else the page, named after one layer, else the document', async () => {
  const page = await exportPage();
  const cases = [
    ['nothing selected: the page', [], 'Exports.png', ALL, 'the page “Artwork”'],
    ['every layer', ALL, 'Exports.png', ALL, '4 selected layers'],
    ['one layer: its name', ['accept-rect'], 'Card.png', ['accept-rect'], 'the selected layer'],
    ['a frame: its name, with its children', ['accept-frame'], 'Frame one.png', ['accept-frame', 'accept-rect', 'accept-text'], 'the selected layer'],
    ['two layers', ['accept-rect', 'accept-frame-2'], 'Exports.png', ['accept-rect', 'accept-frame-2'], '2 selected layers'],
  ];
  for (const [label, ids, name, drawn, what] of cases) {
    page.native.files.clear();
    page.pictures.length = 0;
    page.editor.select(ids);
    await page.window.__studioCommand('export');
    assert.match(dialogs()[0].querySelector('.export-scope').textContent, new RegExp(what), label);
    await exportAs(page, 'png');
    assert.deepEqual([...page.native.files.keys()], [name], label);
    const exported = page.pictures.at(-1);
    for (const id of ALL) {
      assert.equal(exported.svg.includes(`data-node-id="${id}"`), drawn.includes(id), `${label}: ${id}`);
    }
    closeAll();
  }
});

test('PNG and JPG are drawn at their own size, JPG on white; PDF and SVG follow the same scope', async () => {
  const page = await exportPage();
  await page.window.__studioCommand('select-all');
  await page.window.__studioCommand('export');
  await settle();
  const preview = page.pictures.at(-1);
  assert.equal(preview.options.scale, 1, 'the preview shows the export at its own size');
  const cases = [
    ['png', 'Exports.png', 'image/png', null],
    ['jpg', 'Exports.jpg', 'image/jpeg', '#ffffff'],
  ];
  for (const [format, name, type, background] of cases) {
    page.pictures.length = 0;
    await exportAs(page, format);
    const [picture] = page.pictures;
    assert.deepEqual([picture.width, picture.height, picture.options.scale, picture.options.format], [500, 160, 1, format]);
    const plan = rasterPlan(picture.width, picture.height, picture.options);
    assert.deepEqual([plan.width, plan.height, plan.type, plan.background], [500, 160, type, background]);
    assert.ok(page.native.files.has(name), name);
  }
  // The drawing handed to the renderer, read by an outside renderer: the
  // red card sits at (50, 50) of the 500×160 picture.
  const dir = mkdtempSync(join(tmpdir(), 'zorla-export-'));
  try {
    writeFileSync(join(dir, 'drawing.svg'), page.pictures[0].svg);
    execFileSync('rsvg-convert', ['-o', join(dir, 'drawing.png'), join(dir, 'drawing.svg')]);
    const seen = execFileSync('convert', [join(dir, 'drawing.png'), '-format', '%wx%h %[fx:int(255*p{50,50}.r)],%[fx:int(255*p{50,50}.g)],%[fx:int(255*p{50,50}.b)]', 'info:'], { encoding: 'utf8' });
    assert.equal(seen, '500x160 255,0,0');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }

  control('Export PDF', dialogs()[0]).click();
  for (let i = 0; i < 50 && !page.native.files.has('Exports.pdf'); i += 1) await settle();
  const pdf = new TextDecoder('latin1').decode(base64ToBytes(page.native.files.get('Exports.pdf').data));
  assert.match(pdf, /^%PDF-/);
  assert.match(pdf, /\/MediaBox \[0 0 500 160\]/, 'the PDF page is the selection\'s box');
  await exportAs(page, 'svg');
  const svg = new TextDecoder().decode(base64ToBytes(page.native.files.get('Exports.svg').data));
  assert.match(svg, /^<svg [^>]*width="500" height="160"/);
  closeAll();
});

test('the export control follows the chosen format; asking again keeps the one dialog, up to date', async () => {
  const page = await exportPage();
  await page.window.__studioCommand('export');
  const [dialog] = dialogs();
  assert.equal(dialog.getAttribute('role'), 'dialog');
  assert.equal(dialog.querySelector('[aria-label="Export file format"]').value, 'png', 'PNG by default');
  assert.deepEqual([...dialog.querySelectorAll('option')].map((o) => o.value), ['png', 'jpg', 'svg']);
  for (const [format, name] of [['jpg', 'Export JPG'], ['svg', 'Export SVG'], ['png', 'Export PNG']]) {
    pick('Export file format', format);
    assert.ok(control(name, dialog), name);
    assert.equal(['Export PNG', 'Export JPG', 'Export SVG'].filter((n) => control(n, dialog)).length, 1, 'one export control');
  }
  assert.ok(control('Export PDF', dialog));
  assert.ok(dialog.querySelector('details[open] .export-preview img[draggable="true"]'), 'the preview can be dragged out');

  await page.window.__studioCommand('select-all');
  await page.window.__studioCommand('export');
  assert.equal(dialogs().length, 1);
  assert.equal(dialogs()[0], dialog);
  assert.match(dialog.querySelector('.export-scope').textContent, /2 selected layers/, 'select-all takes the two frames');
  closeAll();
  await page.window.__studioCommand('export');
  assert.equal(dialogs().length, 1, 'a closed dialog opens again');
  closeAll();
});

test('exports carry the bundled fonts they use, and only those', async () => {
  const script = await exportPage(exportsProject(SCRIPT));
  script.editor.select(['accept-text']);
  await script.window.__studioCommand('export');
  await exportAs(script, 'svg');
  await exportAs(script, 'png');
  closeAll();
  const svg = new TextDecoder().decode(base64ToBytes(script.native.files.get('Script.svg').data));
  assert.match(svg, /@font-face\{font-family:&quot;Caveat&quot;;src:url\(data:font\/ttf;base64,AAEAAA/, 'the TrueType file as a data: URL');
  assert.match(script.pictures.at(-1).svg, /src:url\(data:font\/ttf;base64,/, 'the picture is drawn with the font in it');
  const dir = mkdtempSync(join(tmpdir(), 'zorla-export-'));
  try {
    writeFileSync(join(dir, 'Script.svg'), svg);
    execFileSync('xmllint', ['--noout', '--nonet', join(dir, 'Script.svg')]);
    execFileSync('rsvg-convert', ['-o', join(dir, 'Script.png'), join(dir, 'Script.svg')]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }

  const plain = await exportPage();
  await plain.window.__studioCommand('export');
  await exportAs(plain, 'svg');
  closeAll();
  const text = new TextDecoder().decode(base64ToBytes(plain.native.files.get('Exports.svg').data));
  assert.doesNotMatch(text, /@font-face|data:font/, 'Inter does not come with the editor');
});

// The notice names the file the desktop says it wrote, which the person may
// have renamed in the save panel; without that word it names none.
test('the dialog says which file was written, or only that it was exported', async () => {
  const page = await exportPage();
  const status = () => dialogs()[0].querySelector('.export-result').textContent;
  const cases = [
    ['renamed in the panel', { name: 'dialog.png', saved: true }, 'Exported dialog.png.'],
    ['the desktop named none', null, 'Exported.'],
  ];
  for (const [label, outcome, expected] of cases) {
    page.native.saveAnswers = [async () => {
      if (outcome) await page.window.__studioNative('saved-file', outcome);
      return true;
    }];
    await page.window.__studioCommand('export');
    control('Export PNG', dialogs()[0]).click();
    for (let i = 0; i < 50 && !status(); i += 1) await settle();
    assert.equal(status(), expected, label);
    closeAll();
  }
});
