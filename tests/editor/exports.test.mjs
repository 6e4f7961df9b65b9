import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { testFonts } from './font-files-fixture.mjs';
import { documentPdf } from '../../editor/js/export/pdf.js';
import { rgbOf } from '../../editor/js/model/color.js';
import { pageSvg } from '../../editor/js/export/svg.js';
import { newDocument } from '../../editor/js/model/document.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { base64ToBytes } from '../../editor/js/model/base64.js';
import { connectedPage, rect } from './helpers.mjs';

function withTemp(fn) {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-editor-pdf-'));
  try { return fn(dir); } finally { rmSync(dir, { recursive: true, force: true }); }
}

test('the PDF has one page per document page, sized to its drawing, and its text', async () => {
  const doc = newDocument('sample', counterIds());
  doc.name = 'Café (draft)';
  doc.pages.push({ id: 'empty', name: 'Empty', nodes: [] });
  doc.pages.push({ id: 'two', name: 'Two', nodes: [rect('r', -50, 10, { width: 300, height: 200, rotation: 90 })] });
  const bytes = await documentPdf(doc, { fonts: testFonts });
  withTemp((dir) => {
    const file = join(dir, 'out.pdf');
    writeFileSync(file, bytes);
    const info = execFileSync('pdfinfo', ['-f', '1', '-l', '3', file], { encoding: 'utf8' });
    assert.match(info, /Pages:\s+3/);
    assert.match(info, /Title:\s+Café \(draft\)/);
    assert.match(info, /Creator:\s+Zorla/);
    assert.match(info, /Page\s+1 size:\s+640 x 400 pts/);
    assert.match(info, /Page\s+2 size:\s+960 x 600 pts/, 'a page with nothing to show gets the default box');
    assert.match(info, /Page\s+3 size:\s+200 x 300 pts/, 'the box follows the rotated layer');
    const text = execFileSync('pdftotext', ['-f', '1', '-l', '1', file, '-'], { encoding: 'utf8' });
    assert.match(text, /Hello from Zorla/);
  });
});

test('the PDF cross-reference table points at every object', async () => {
  const bytes = await documentPdf(newDocument('sample', counterIds()));
  const text = new TextDecoder('latin1').decode(bytes);
  const start = Number(/startxref\n(\d+)/.exec(text)[1]);
  assert.ok(text.startsWith('xref', start));
  const entries = text.slice(start).split('\n').slice(2).filter((line) => / n $/.test(line));
  entries.forEach((line, i) => assert.ok(text.startsWith(`${i + 1} 0 obj`, Number(line.slice(0, 10))), `object ${i + 1}`));
});

test('colours the PDF can show', () => {
  const cases = [['#f00', [1, 0, 0]], ['#00ff0080', [0, 1, 0]], ['rgb(0, 0, 255)', [0, 0, 1]], ['white', [1, 1, 1]], ['url(x)', null], [7, null]];
  for (const [input, rgb] of cases) assert.deepEqual(rgbOf(input), rgb, String(input));
});

test('the page SVG frames the visible layers and escapes what it carries', () => {
  const page = {
    id: 'p', name: 'P', background: { color: '#eeeeee' },
    nodes: [
      rect('a', 10, 20, { name: '"quoted"', fill: 'red" onload="x' }),
      rect('hidden', 500, 500, { visible: false }),
      { id: 'img', type: 'image', x: 0, y: 0, width: 5, height: 5, image: 'javascript:alert(1)' },
    ],
  };
  const svg = pageSvg(page);
  assert.deepEqual([svg.width, svg.height], [20, 30]);
  assert.match(svg.text, /viewBox="0 0 20 30"/);
  assert.match(svg.text, /<rect x="0" y="0" width="20" height="30" fill="#eeeeee">/);
  assert.doesNotMatch(svg.text, /onload/, 'a fill that is not a colour is not written');
  assert.doesNotMatch(svg.text, /javascript:/, 'only embedded pictures are drawn');
  assert.doesNotMatch(svg.text, /data-node-id="hidden"/);
});

test('the page SVG is well-formed XML whatever characters its texts hold', () => {
  const texts = ['end\uFFFF', 'bell\u0007 and nul\u0000', 'lone \uD800 surrogate', 'keeps \u{1F600} and tab\there', '\uFFFE'];
  const page = {
    id: 'p', name: 'P\uFFFF',
    nodes: texts.map((text, i) => ({ id: `t${i}`, type: 'text', name: text, text, x: 0, y: i * 30, width: 200, height: 24 })),
  };
  const svg = pageSvg(page);
  const dir = mkdtempSync(join(tmpdir(), 'svg-xml-'));
  try {
    writeFileSync(join(dir, 'page.svg'), svg.text);
    execFileSync('xmllint', ['--noout', join(dir, 'page.svg')], { stdio: 'pipe' });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  assert.match(svg.text, /keeps \u{1F600} and tab\there/u, 'what XML allows is kept as it is');
  assert.match(svg.text, />end</);
});

test('deliveries answer each kind with the matching file', async () => {
  const page = await connectedPage({ kind: 'new', command: 'sample' });
  const cases = [
    ['print', 'application/pdf', '%PDF-'],
    ['share-pdf', 'application/pdf', '%PDF-'],
    ['share-project', 'application/vnd.zorla.project+json', '{"format":"tessaron-ui"'],
    ['share-png', 'image/png', '\u0089PNG'],
  ];
  for (const [kind, mime, start] of cases) {
    const reply = await page.window.__studioNative('delivery', kind);
    assert.equal(reply.name, 'Sample design', kind);
    assert.equal(reply.mime, mime, kind);
    const head = new TextDecoder('latin1').decode(base64ToBytes(reply.data).slice(0, start.length));
    assert.equal(head, start, kind);
  }
  await assert.rejects(page.window.__studioNative('delivery', 'fax'), /Unknown delivery kind/);
});

test('a plain share is a PDF of the current page, or a 2x PNG of the selection', async () => {
  const page = await connectedPage({ kind: 'new', command: 'sample' });
  const pdfText = (reply) => new TextDecoder('latin1').decode(base64ToBytes(reply.data));
  const doc = page.editor.doc;
  page.editor.commit({ ...doc, pages: [...doc.pages, { id: 'page-2', name: 'Second', nodes: [] }] });
  assert.equal(page.editor.doc.pages.length, 2);
  assert.match(pdfText(await page.window.__studioNative('delivery', 'print')), /\/Count 2 /);

  const plain = await page.window.__studioNative('delivery', 'share');
  assert.equal(plain.mime, 'application/pdf');
  assert.match(pdfText(plain), /^%PDF-/);
  assert.match(pdfText(plain), /\/Count 1 /, 'only the current page');

  const drawn = [];
  page.ui.renderRaster = async (svg, width, height, options) => {
    drawn.push({ svg, width, height, options });
    return { base64: 'iVBORw0KGgo=', width: width * 2, height: height * 2 };
  };
  const layer = page.editor.page.nodes.find((node) => !node.parentId);
  page.editor.select([layer.id]);
  const selected = await page.window.__studioNative('delivery', 'share');
  assert.equal(selected.mime, 'image/png');
  assert.equal(selected.name, 'Sample design');
  assert.equal(drawn.length, 1);
  assert.equal(drawn[0].options.scale, 2);
  assert.match(drawn[0].svg, new RegExp(`data-node-id="${layer.id}"`));
  const others = page.editor.page.nodes.filter((node) => !node.parentId && node.id !== layer.id);
  for (const other of others) assert.doesNotMatch(drawn[0].svg, new RegExp(`data-node-id="${other.id}"`));
});

test('exports go through the desktop save request', async () => {
  const page = await connectedPage({ kind: 'new', command: 'sample' });
  for (const command of ['export-svg', 'export-pdf', 'export-png']) assert.equal(await page.window.__studioCommand(command), true);
  assert.deepEqual([...page.native.files.keys()], ['Sample design.svg', 'Sample design.pdf', 'Sample design.png']);
  assert.ok([...page.native.files.values()].every((file) => file.base64));
  assert.equal(page.native.state.dirty, false, 'exporting does not clean or dirty the document');
});

// The browser's side recorded: the image loads, the canvas logs what is drawn
// and encodes to a blob of the asked type.
test('pictures: JPEG is drawn on white, PNG on nothing, both at the planned size', async () => {
  const { renderRaster } = await import('../../editor/js/export/raster.js');
  const saved = { Image: globalThis.Image, document: globalThis.document };
  const drawn = [];
  globalThis.Image = class {
    set src(url) { this.url = url; queueMicrotask(() => this.onload()); }
  };
  globalThis.document = {
    createElement: () => {
      const canvas = {
        getContext: () => ({
          set fillStyle(value) { drawn.push(['fillStyle', value]); },
          fillRect: (...args) => drawn.push(['fillRect', ...args]),
          drawImage: (image, ...args) => drawn.push(['drawImage', image.url.startsWith('blob:'), ...args]),
        }),
        toBlob: (done, type, quality) => done(new Blob([`${type} ${quality} ${canvas.width}x${canvas.height}`])),
      };
      return canvas;
    },
  };
  try {
    const cases = [
      ['png', [['drawImage', true, 0, 0, 300, 100]], 'image/png'],
      ['jpg', [['fillStyle', '#ffffff'], ['fillRect', 0, 0, 300, 100], ['drawImage', true, 0, 0, 300, 100]], 'image/jpeg'],
    ];
    for (const [format, ops, type] of cases) {
      drawn.length = 0;
      const picture = await renderRaster('<svg xmlns="http://www.w3.org/2000/svg"/>', 150, 50, { format });
      assert.deepEqual(drawn, ops, format);
      assert.deepEqual([picture.width, picture.height, picture.type], [300, 100, type], 'twice the size unless asked');
      assert.equal(new TextDecoder().decode(base64ToBytes(picture.base64)), `${type} 0.92 300x100`);
    }
    const one = await renderRaster('<svg xmlns="http://www.w3.org/2000/svg"/>', 9000, 10, { scale: 1 });
    assert.deepEqual([one.width, one.height], [4096, 5], 'kept within the largest side');
    await assert.rejects(renderRaster('<svg/>', 10, 10, { format: 'gif' }), /Unknown picture format: gif/);
  } finally {
    Object.assign(globalThis, saved);
  }
});
