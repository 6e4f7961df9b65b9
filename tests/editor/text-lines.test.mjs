// A text whose words wrap below its box: every output shows all its lines.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installDom } from './mini-dom.mjs';
import { connectedPage, readPpm } from './helpers.mjs';
import { testFonts } from './font-files-fixture.mjs';
import { documentPdf } from '../../editor/js/export/pdf.js';
import { textLines } from '../../editor/js/model/geometry.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { Editor } from '../../editor/js/model/editor.js';
import { newDocument } from '../../editor/js/model/document.js';

installDom();
const { CanvasView } = await import('../../editor/js/view/canvas.js');

// Six lines of at most 20 characters (180 points at size 16) in a box 32 points tall.
const LINES = ['first line here', 'second line here', 'third line here', 'fourth line here', 'fifth line here', 'sixth line here'];
const TEXT = { id: 'words', type: 'text', name: 'Words', x: 10, y: 20, width: 180, height: 32, fontSize: 16, fill: '#000000', text: LINES.join(' ') };
const TALL = 6 * 16 * 1.2;

// Bands of rows holding dark ink in a picture of an SVG drawn by librsvg.
function inkBands(svg) {
  const { width, height, pixel } = readPpm(execFileSync('convert', ['png:-', 'ppm:-'], { input: execFileSync('rsvg-convert', ['-b', 'white'], { input: svg }) }));
  let bands = 0;
  let inBand = false;
  for (let y = 0; y < height; y += 1) {
    let ink = false;
    for (let x = 0; x < width && !ink; x += 1) ink = pixel(x, y)[0] < 128;
    if (ink && !inBand) bands += 1;
    inBand = ink;
  }
  return bands;
}

const lineTexts = (svg) => [...svg.matchAll(/<tspan[^>]*>([^<]*)<\/tspan>/g)].map((m) => m[1]);
const viewBoxHeight = (svg) => Number(/viewBox="[^ ]+ [^ ]+ [^ ]+ ([^"]+)"/.exec(svg)[1]);

test('the words break into the same six lines by the one rule', () => {
  assert.deepEqual(textLines(TEXT.text, 16, 180), LINES);
  assert.deepEqual(textLines(TEXT.text, 16, 0), [TEXT.text], 'no width, no wrapping');
});

test('the canvas draws six lines and its selection frames them all', () => {
  const doc = newDocument('new', counterIds(1));
  doc.pages[0].nodes = [TEXT];
  const editor = new Editor(doc, { ids: counterIds(100) });
  editor.setViewport(1000, 800);
  const area = document.createElement('main');
  document.body.append(area);
  new CanvasView(area, editor);
  editor.select(['words']);
  const drawn = area.querySelector('.canvas-content').querySelectorAll('tspan').map((tspan) => tspan.textContent);
  assert.deepEqual(drawn, LINES);
  const box = area.querySelector('.selection-box');
  assert.equal(Number(box.getAttribute('y')), 20);
  assert.ok(Number(box.getAttribute('height')) >= TALL, `selection ${box.getAttribute('height')} tall`);
});

test('the SVG copy, Copy as PNG and the PNG export frame all six lines', async () => {
  const page = await connectedPage();
  const doc = page.editor.doc;
  page.editor.commit({ ...doc, pages: [{ ...doc.pages[0], nodes: [TEXT] }] });
  page.editor.select(['words']);
  const written = [];
  const handle = page.native.handle.bind(page.native);
  page.native.handle = (message) => {
    if (message.type === 'clipboardWrite') written.push(message.representations ?? message);
    return handle(message);
  };
  const rendered = [];
  page.ui.renderRaster = async (svg, width, height) => {
    rendered.push({ svg, width, height });
    return { base64: 'iVBORw0KGgo=', width, height, type: 'image/png' };
  };
  assert.equal(await page.native.command(page.window, 'copy'), true);
  const svg = JSON.stringify(written).match(/<svg.*?<\/svg>/)[0].replace(/\\"/g, '"');
  assert.deepEqual(lineTexts(svg), LINES);
  assert.ok(viewBoxHeight(svg) >= TALL, `SVG copy ${viewBoxHeight(svg)} tall`);

  assert.equal(await page.native.command(page.window, 'copy-as-png'), true);
  assert.equal(await page.window.__studioCommand('export-png'), true);
  assert.equal(rendered.length, 2);
  for (const { svg: drawn, height } of rendered) {
    assert.deepEqual(lineTexts(drawn), LINES);
    assert.ok(height >= TALL && viewBoxHeight(drawn) >= TALL, `picture ${height} tall`);
    assert.equal(inkBands(drawn), 6, 'six lines of ink in the picture');
  }
});

test('the PDF shows the six lines', async () => {
  const doc = newDocument('new', counterIds(1));
  doc.pages[0].nodes = [TEXT];
  const dir = mkdtempSync(join(tmpdir(), 'zorla-text-lines-'));
  try {
    const file = join(dir, 'text.pdf');
    writeFileSync(file, await documentPdf(doc, { fonts: testFonts }));
    const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
    assert.deepEqual(text.split('\n').map((line) => line.trim()).filter(Boolean), LINES);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
