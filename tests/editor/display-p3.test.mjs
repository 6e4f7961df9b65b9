import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { deflateSync } from 'node:zlib';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installDom } from './mini-dom.mjs';
import { crc32 } from '../../editor/js/export/crc32.js';
import { pngChunks, withDisplayP3 } from '../../editor/js/export/icc.js';
import { colorSpaceOf, pageDrawing, swatchColor } from '../../editor/js/model/shapes.js';
import { displayP3Css } from '../../editor/js/model/color.js';
import { pageSvg } from '../../editor/js/export/svg.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { Editor } from '../../editor/js/model/editor.js';
import { patchLayers } from '../../editor/js/model/edits.js';
import { base64ToBytes } from '../../editor/js/model/base64.js';
import { connectedPage, project, rect } from './helpers.mjs';

installDom();
const { CanvasView } = await import('../../editor/js/view/canvas.js');

function chunk(type, data) {
  const body = new Uint8Array(4 + data.length);
  body.set(new TextEncoder().encode(type));
  body.set(data, 4);
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  out.set(body, 4);
  view.setUint32(8 + data.length, crc32(body));
  return out;
}

// A 2 by 1 RGB PNG of #33cc1a and #000000 carrying the colour chunks a
// browser's encoder writes, and a text chunk that must stay.
function encoderPng() {
  const header = new Uint8Array(13);
  new DataView(header.buffer).setUint32(0, 2);
  new DataView(header.buffer).setUint32(4, 1);
  header.set([8, 2, 0, 0, 0], 8);
  const parts = [
    Uint8Array.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('sRGB', Uint8Array.of(0)),
    chunk('gAMA', Uint8Array.of(0, 0, 0xb1, 0x8f)),
    chunk('cHRM', new Uint8Array(32)),
    chunk('tEXt', new TextEncoder().encode('Software\0test')),
    chunk('IDAT', deflateSync(Uint8Array.of(0, 0x33, 0xcc, 0x1a, 0, 0, 0))),
    chunk('IEND', new Uint8Array(0)),
  ];
  return Uint8Array.from(parts.flatMap((p) => [...p]));
}

// An outside reader's view of a PNG: every chunk's CRC checked by Python's
// zlib, the iCCP profile inflated, and ImageMagick's pixel and profile name.
function outsideRead(png) {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-editor-p3-'));
  try {
    const file = join(dir, 'tagged.png');
    writeFileSync(file, png);
    const script = [
      'import json, struct, sys, zlib',
      'data = open(sys.argv[1], "rb").read()',
      'at, chunks, profile = 8, [], None',
      'while at < len(data):',
      '    n, = struct.unpack(">I", data[at:at+4]); kind = data[at+4:at+8]; body = data[at+8:at+8+n]',
      '    crc, = struct.unpack(">I", data[at+8+n:at+12+n])',
      '    chunks.append([kind.decode(), zlib.crc32(kind + body) == crc])',
      '    if kind == b"iCCP":',
      '        name, rest = body.split(b"\\0", 1); profile = [name.decode(), rest[0], len(zlib.decompress(rest[1:]))]',
      '    at += 12 + n',
      'print(json.dumps({"chunks": chunks, "profile": profile}))',
    ].join('\n');
    const read = JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }));
    read.pixel = execFileSync('convert', [file, '-format', '%[pixel:p{0,0}]', 'info:'], { encoding: 'utf8' });
    // libpng checks the profile as it reads it and says what it refuses.
    read.description = execFileSync('identify', ['-format', '%[icc:description]', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    read.warnings = execFileSync('sh', ['-c', 'identify "$0" 2>&1 >/dev/null', file], { encoding: 'utf8' });
    return read;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('a tagged PNG carries one Display P3 profile before its image data, every CRC valid, its pixels unchanged', async () => {
  const tagged = await withDisplayP3(encoderPng());
  const read = outsideRead(tagged);
  assert.deepEqual(read.chunks.map(([type]) => type), ['IHDR', 'iCCP', 'tEXt', 'IDAT', 'IEND'],
    'the encoder\'s sRGB, gAMA and cHRM are gone; the profile sits before IDAT');
  assert.ok(read.chunks.every(([, valid]) => valid), JSON.stringify(read.chunks));
  const [name, method, size] = read.profile;
  assert.equal(name, 'Display P3');
  assert.equal(method, 0);
  assert.equal(size, new DataView(inflatedProfile(tagged).buffer).getUint32(0), 'the profile is as long as its header says');
  assert.equal(read.description, 'Display P3');
  assert.equal(read.warnings, '', 'libpng takes the profile without a warning');
  assert.equal(read.pixel, 'srgb(51,204,26)', 'the stored values stay as they are');

  const again = await withDisplayP3(tagged);
  assert.deepEqual(pngChunks(again).map((c) => c.type), ['IHDR', 'iCCP', 'tEXt', 'IDAT', 'IEND'], 'tagging twice keeps one profile');
});

function inflatedProfile(png) {
  const data = pngChunks(png).find((c) => c.type === 'iCCP').data;
  const start = data.indexOf(0) + 2;
  return new Uint8Array(execFileSync('python3', ['-c', 'import sys,zlib;sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))'], { input: data.subarray(start) }));
}

test('what is not a whole PNG is refused', async () => {
  const png = encoderPng();
  for (const [name, bytes] of [['empty', new Uint8Array(0)], ['not a PNG', new TextEncoder().encode('GIF89a........')],
    ['truncated', png.subarray(0, png.length - 20)], ['a length past the end', (() => {
      const bad = png.slice();
      new DataView(bad.buffer).setUint32(8, 0xffffff00);
      return bad;
    })()]]) {
    await assert.rejects(withDisplayP3(bytes), /PNG/, name);
  }
});

test('hex colours read as Display P3 coordinates; other colours are left alone', () => {
  const cases = [
    ['#33cc1a', 'color(display-p3 0.2 0.8 0.101961)'],
    ['#0F0', 'color(display-p3 0 1 0)'],
    ['#00ff0080', 'color(display-p3 0 1 0 / 0.501961)'],
    ['#00ff00ff', 'color(display-p3 0 1 0)'],
    ['rgb(0, 255, 0)', null],
    ['green', null],
    ['none', null],
  ];
  for (const [input, css] of cases) assert.equal(displayP3Css(input), css, input);
  assert.equal(colorSpaceOf(project({ colorProfile: 'display-p3' })), 'display-p3');
  for (const other of [undefined, 'srgb', 'Display-P3', 7]) assert.equal(colorSpaceOf(project({ colorProfile: other })), 'srgb');
  // Swatches show a colour as the canvas draws it.
  assert.equal(swatchColor(project({ colorProfile: 'display-p3' }), '#33cc1a'), 'color(display-p3 0.2 0.8 0.101961)');
  assert.equal(swatchColor(project({ colorProfile: 'display-p3' }), 'red'), 'red');
  assert.equal(swatchColor(project(), '#33cc1a'), '#33cc1a');
});

test('a Display P3 drawing puts the wide colours in the style; exports keep the stored hex', () => {
  const nodes = [
    rect('card', 0, 0, { fill: '#33cc1a', stroke: '#0000ff', strokeWidth: 2 }),
    rect('named', 20, 0, { fill: 'red' }),
    { id: 't', type: 'text', x: 0, y: 20, width: 50, height: 20, text: 'Hi', fill: '#00ff00' },
    rect('g', 40, 0, { paints: [{ type: 'linear', stops: [{ position: 0, color: '#ff0000' }, { position: 1, color: '#0000ff' }] }] }),
  ];
  const html = (tree) => JSON.stringify(tree);
  const wide = pageDrawing(nodes, { space: 'display-p3' });
  const [card, named, text, gradient] = wide.map((group) => group.children[0]);
  assert.equal(card.attrs.style, 'fill: color(display-p3 0.2 0.8 0.101961); stroke: color(display-p3 0 0 1)');
  assert.equal(card.attrs.fill, '#33cc1a', 'the attribute keeps the stored value');
  assert.equal(named.attrs.style, undefined);
  assert.equal(text.attrs.style, 'fill: color(display-p3 0 1 0)');
  assert.match(html(gradient), /stop-color: color\(display-p3 1 0 0\)/);
  assert.doesNotMatch(html(pageDrawing(nodes)), /display-p3/, 'sRGB projects draw as before');
  assert.doesNotMatch(html(pageDrawing(nodes, { space: 'display-p3', outlines: true })), /display-p3/);

  const svg = pageSvg({ id: 'p', name: 'P', nodes }).text;
  assert.match(svg, /fill="#33cc1a"/);
  assert.doesNotMatch(svg, /display-p3/);
});

test('the canvas of a Display P3 project draws its fills as P3 colours, and follows the profile', () => {
  const doc = project({ colorProfile: 'display-p3', pages: [{ id: 'p1', name: 'One', nodes: [rect('card', 0, 0, { fill: '#33cc1a' })] }] });
  const editor = new Editor(doc, { ids: counterIds(1) });
  editor.setViewport(800, 600);
  const area = document.createElement('main');
  document.body.replaceChildren(area);
  new CanvasView(area, editor);
  const card = () => area.querySelector('[data-node-id="card"]').querySelector('rect');
  assert.equal(card().getAttribute('style'), 'fill: color(display-p3 0.2 0.8 0.101961)');
  editor.commit(patchLayers(editor.doc, editor.pageId, ['card'], { fill: '#00ff00' }));
  assert.equal(card().getAttribute('style'), 'fill: color(display-p3 0 1 0)', 'an edit redraws in the same space');
  const { colorProfile, ...plain } = editor.doc;
  editor.commit(plain);
  assert.equal(card().getAttribute('style'), null, 'dropping the profile draws sRGB again');
});

test('PNG exports of a Display P3 project are tagged; JPEG and sRGB projects are not', async () => {
  const page = await connectedPage({ kind: 'new', command: 'new' });
  const png = encoderPng();
  page.ui.renderRaster = async (svg, width, height, options) => ({
    base64: Buffer.from(options.format === 'png' ? png : new Uint8Array([0xff, 0xd8])).toString('base64'),
    width, height, type: options.format === 'png' ? 'image/png' : 'image/jpeg',
  });
  page.editor.commit({ ...page.editor.doc, pages: [{ ...page.editor.page, nodes: [rect('card', 0, 0, { name: 'Card', fill: '#33cc1a' })] }] });
  const types = async (format) => pngChunks(base64ToBytes((await page.files.scopedData(format, ['card'])).base64)).map((c) => c.type);
  assert.ok(!(await types('png')).includes('iCCP'));
  page.editor.commit({ ...page.editor.doc, colorProfile: 'display-p3' });
  const tagged = await page.files.scopedData('png', ['card']);
  assert.equal(tagged.name, 'Card.png');
  assert.deepEqual(await types('png'), ['IHDR', 'iCCP', 'tEXt', 'IDAT', 'IEND']);
  assert.deepEqual([...base64ToBytes((await page.files.scopedData('jpg', ['card'])).base64)], [0xff, 0xd8]);
});
