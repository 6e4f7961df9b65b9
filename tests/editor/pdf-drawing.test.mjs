// The PDF draws what the canvas draws: pictures, paths, gradients, layer
// opacity and clipping, read back by outside programs (poppler's pdfimages
// and pdftoppm) and held against librsvg's drawing of the canvas's SVG.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { documentPdf } from '../../editor/js/export/pdf.js';
import { pageSvg } from '../../editor/js/export/svg.js';
import { dataUrlBytes } from '../../editor/js/export/pdf/pictures.js';
import { pathOps } from '../../editor/js/export/pdf/path-data.js';
import { usePaintRasters } from '../../editor/js/model/shapes.js';
import { readPpm } from './helpers.mjs';

const dir = mkdtempSync(join(tmpdir(), 'zorla-pdf-drawing-'));
test.after(() => rmSync(dir, { recursive: true, force: true }));

const run = (program, args, input) => execFileSync(program, args, { input, maxBuffer: 64 << 20 });
const dataUrl = (mime, bytes) => `data:${mime};base64,${Buffer.from(bytes).toString('base64')}`;

// Pixels of a picture as an outside decoder reads them: SVG through librsvg
// at the asked size, the rest through ImageMagick.
function outsidePixels(url, size) {
  const { mime, bytes } = dataUrlBytes(url);
  const file = join(dir, `picture-${Math.random().toString(36).slice(2)}`);
  writeFileSync(file, bytes);
  const png = mime === 'image/svg+xml' ? run('rsvg-convert', ['-w', String(size.width), '-h', String(size.height), file]) : readFileSync(file);
  const [width, height] = run('identify', ['-format', '%w %h', '-'], png).toString().split(' ').map(Number);
  return { width, height, rgba: new Uint8Array(run('convert', ['-', '-depth', '8', 'rgba:-'], png)) };
}

const jpeg = run('convert', ['-size', '40x20', 'xc:#2060c0', '-quality', '95', 'jpeg:-']);
const png = run('convert', ['-size', '20x20', 'xc:none', '-fill', '#00c000', '-draw', 'rectangle 0,0 9,19', 'png32:-']);
// A shader's picture: red at the top fading to blue at the bottom.
const shaderPicture = dataUrl('image/png', run('convert', ['-size', '40x30', 'gradient:#ff0000-#0000ff', 'png24:-']));
const svgPicture = '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#ff8000"/></svg>';

const page = {
  id: 'p', name: 'P', background: { color: '#ffffff' },
  nodes: [
    { id: 'photo', type: 'rectangle', x: 0, y: 0, width: 80, height: 40, image: dataUrl('image/jpeg', jpeg) },
    { id: 'under', type: 'rectangle', x: 100, y: 0, width: 40, height: 40, fill: '#0000ff' },
    { id: 'cutout', type: 'rectangle', x: 100, y: 0, width: 40, height: 40, image: dataUrl('image/png', png) },
    { id: 'drawing', type: 'rectangle', x: 150, y: 0, width: 30, height: 30, image: `data:image/svg+xml,${encodeURIComponent(svgPicture)}` },
    { id: 'triangle', type: 'path', x: 0, y: 50, width: 40, height: 40, path: 'M0 0 L20 0 L0 20 Z', pathWidth: 20, pathHeight: 20, fill: '#ff0000' },
    { id: 'ramp', type: 'rectangle', x: 50, y: 50, width: 80, height: 20, paints: [{ type: 'linear', stops: [{ position: 0, color: '#000000' }, { position: 1, color: '#ffffff' }] }] },
    { id: 'glow', type: 'ellipse', x: 140, y: 50, width: 40, height: 40, paints: [{ type: 'radial', stops: [{ position: 0, color: '#ff0000' }, { position: 1, color: '#0000ff' }] }] },
    { id: 'faded', type: 'frame', x: 0, y: 100, width: 60, height: 30, opacity: 0.5 },
    { id: 'left', type: 'rectangle', parentId: 'faded', x: 0, y: 100, width: 40, height: 30, fill: '#000000' },
    { id: 'right', type: 'rectangle', parentId: 'faded', x: 20, y: 100, width: 40, height: 30, fill: '#000000' },
    { id: 'window', type: 'frame', x: 80, y: 100, width: 40, height: 30, clip: true, fill: '#ffff00' },
    { id: 'spill', type: 'rectangle', parentId: 'window', x: 100, y: 100, width: 60, height: 30, fill: '#ff00ff' },
    { id: 'shaded', type: 'ellipse', x: 190, y: 100, width: 40, height: 30, paints: [{ type: 'shader', color: '#00ff00', shader: { shaderId: 'zorla.mesh' } }] },
  ],
};

// [x, y, what the canvas shows there, why]
const SAMPLES = [
  [20, 10, [0x20, 0x60, 0xc0], 'the JPEG picture'],
  [105, 20, [0, 0xc0, 0], 'the opaque half of the PNG'],
  [135, 20, [0, 0, 255], 'the layer under the PNG\'s transparent half'],
  [165, 15, [255, 128, 0], 'the SVG picture'],
  [5, 55, [255, 0, 0], 'inside the path'],
  [35, 85, [255, 255, 255], 'outside the path'],
  [54, 60, [20, 20, 20], 'the dark end of the linear gradient'],
  [126, 60, [235, 235, 235], 'the light end of the linear gradient'],
  [160, 70, [255, 0, 0], 'the centre of the radial gradient'],
  [10, 115, [128, 128, 128], 'one child of the half-opaque layer'],
  [30, 115, [128, 128, 128], 'both children of the half-opaque layer: one layer at half'],
  [110, 115, [255, 0, 255], 'a child inside its clipping parent'],
  [140, 115, [255, 255, 255], 'a child cut off by its parent'],
  [210, 115, [128, 0, 128], 'the middle of the shader\'s picture'],
  [210, 103, [240, 0, 15], 'the top of the shader\'s picture'],
  [192, 101, [255, 255, 255], 'the shader\'s picture cut to its ellipse'],
];

const near = (a, b, tolerance) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

test('pictures, paths, gradients, shader pictures, opacity and clipping: the PDF shows what the canvas shows', async (t) => {
  usePaintRasters({ rasterOf: (layer) => (layer.id === 'shaded' ? shaderPicture : null) });
  t.after(() => usePaintRasters(null));
  const pdf = join(dir, 'drawing.pdf');
  writeFileSync(pdf, await documentPdf({ name: 'Drawing', pages: [page] }, { pixels: outsidePixels }));

  const images = run('pdfimages', ['-list', pdf]).toString().trim().split('\n').slice(2).map((row) => row.trim().split(/\s+/));
  const kinds = images.map((row) => [row[2], row[3], row[4], row[8]]);
  assert.deepEqual(kinds, [
    ['image', '40', '20', 'jpeg'],
    ['image', '20', '20', 'image'],
    ['smask', '20', '20', 'image'],
    ['image', '60', '60', 'image'],
    ['image', '40', '30', 'image'],
  ], 'the JPEG as it is, the PNG with its alpha, the SVG at twice its size, the shader\'s picture');

  run('pdftoppm', ['-r', '72', '-singlefile', pdf, join(dir, 'pdf')]);
  const printed = readPpm(readFileSync(join(dir, 'pdf.ppm')));
  writeFileSync(join(dir, 'page.svg'), pageSvg(page).text);
  const canvas = readPpm(run('convert', ['png:-', 'ppm:-'], run('rsvg-convert', [join(dir, 'page.svg')])));
  assert.deepEqual([printed.width, printed.height], [canvas.width, canvas.height]);
  for (const [x, y, expected, what] of SAMPLES) {
    assert.ok(near(canvas.pixel(x, y), expected, 24), `canvas, ${what}: ${canvas.pixel(x, y)}`);
    assert.ok(near(printed.pixel(x, y), canvas.pixel(x, y), 16), `PDF against canvas, ${what}: ${printed.pixel(x, y)} and ${canvas.pixel(x, y)}`);
  }
});

test('path data becomes PDF path operators', () => {
  const cases = [
    ['M1 2L3 4z', '1 2 m\n3 4 l\nh'],
    ['m1 2 3 4 h5v-1', '1 2 m\n4 6 l\n9 6 l\n9 5 l'],
    ['M0 0Q10 0 10 10', '0 0 m\n6.667 0 10 3.333 10 10 c'],
    ['M0 0C1 1 2 2 3 3S5 5 6 6', '0 0 m\n1 1 2 2 3 3 c\n4 4 5 5 6 6 c'],
    ['M0 0A5 5 0 0 1 10 0', '0 0 m\n0 -2.761 2.239 -5 5 -5 c\n7.761 -5 10 -2.761 10 0 c'],
    ['M0 0a5 5 0 1110 0', '0 0 m\n0 -2.761 2.239 -5 5 -5 c\n7.761 -5 10 -2.761 10 0 c'],
    ['M1 1L2 2 x 9 9', '1 1 m\n2 2 l'],
    // Arcs that make no ellipse draw as the canvas draws them: a zero or
    // vanishing radius is a line, and so are ends too far apart for the
    // canvas's float arithmetic; meeting ends are nothing, and a number past
    // the float range ends the path there.
    ['M0 0L10 0a0 1 0 0 1 10 10', '0 0 m\n10 0 l\n10 0 20 10 20 10 c'],
    ['M0 0L10 0a1e-300 1 0 0 1 10 10', '0 0 m\n10 0 l\n10 0 20 10 20 10 c'],
    ['M0 0L10 0a5 5 0 0 1 0 0L20 20', '0 0 m\n10 0 l\n20 20 l'],
    ['M0 0L10 0a1 1 0 0 1 1e300 0L20 20', '0 0 m\n10 0 l'],
    ['M0 0L10 0a1 1 0 0 1 1e20 0', '0 0 m\n10 0 l\n10 0 1000000000 0 1000000000 0 c'],
    ['M0 0L10 0l1e39 0', '0 0 m\n10 0 l'],
    ['L5 5', ''],
    ['', ''],
  ];
  for (const [d, ops] of cases) assert.equal(pathOps(d), ops, d);
});

test('a frame that does not clip: its children and strokes stay in the page\'s picture and PDF wherever they reach', async () => {
  const spilling = {
    id: 'spilling', name: 'Spilling', background: { color: '#ffffff' },
    nodes: [
      { id: 'card', type: 'frame', x: 0, y: 0, width: 200, height: 100, fill: '#ffff00' },
      { id: 'spill', type: 'rectangle', parentId: 'card', x: 100, y: 20, width: 250, height: 60, fill: '#ff00ff' },
      { id: 'window', type: 'frame', x: 0, y: 120, width: 100, height: 40, clip: true, fill: '#00ffff' },
      { id: 'cut', type: 'rectangle', parentId: 'window', x: 50, y: 120, width: 400, height: 40, fill: '#0000ff' },
      { id: 'outlined', type: 'rectangle', x: 20, y: 170, width: 40, height: 20, fill: '#ffffff', strokes: [{ paint: { color: '#000000' }, width: 10 }] },
    ],
  };
  const svg = pageSvg(spilling);
  // The rectangle's right edge, and the stroke's outer half below the last layer's box.
  assert.deepEqual([svg.width, svg.height], [350, 195]);
  writeFileSync(join(dir, 'spilling.svg'), svg.text);
  const picture = readPpm(run('convert', ['png:-', 'ppm:-'], run('rsvg-convert', [join(dir, 'spilling.svg')])));
  const pdf = join(dir, 'spilling.pdf');
  writeFileSync(pdf, await documentPdf({ name: 'Spilling', pages: [spilling] }));
  run('pdftoppm', ['-r', '72', '-singlefile', pdf, join(dir, 'spilling')]);
  const printed = readPpm(readFileSync(join(dir, 'spilling.ppm')));
  const samples = [
    [300, 50, [255, 0, 255], 'the child beyond its frame'],
    [150, 50, [255, 0, 255], 'the child inside its frame'],
    [150, 10, [255, 255, 0], 'the frame'],
    [75, 140, [0, 0, 255], 'the clipped child inside its frame'],
    [300, 140, [255, 255, 255], 'the clipped child beyond its frame'],
    [40, 192, [0, 0, 0], 'the stroke below its box'],
  ];
  for (const [name, drawn] of [['picture', picture], ['PDF', printed]]) {
    assert.deepEqual([drawn.width, drawn.height], [350, 195], name);
    for (const [x, y, expected, what] of samples) assert.ok(near(drawn.pixel(x, y), expected, 16), `${name}, ${what}: ${drawn.pixel(x, y)}`);
  }
});
