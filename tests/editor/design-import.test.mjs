// Dropped PDF and ".sketch" files: their readers (run in workers on the
// page), the worker messages, the project made from what they read, the
// drop that reviews and opens them, and the review dialog.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readPdfDesign } from '../../editor/js/workers/pdf/read-pdf.js';
import { encodePng } from '../../editor/js/export/png.js';
import { fontStyle } from '../../editor/js/workers/pdf/fonts.js';
import { readSketch } from '../../editor/js/workers/sketch/read-sketch.js';
import { answerRequests } from '../../editor/js/workers/worker-messages.js';
import { designProject, describeDesign, installedFamily } from '../../editor/js/model/design-import.js';
import { readDesignFile } from '../../editor/js/actions/design-files.js';
import { bytesToBase64 } from '../../editor/js/model/base64.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { connectedPage, makeZip, pdfFile, project, rect, zlib } from './helpers.mjs';
import { installDom } from './dom.mjs';

const folder = mkdtempSync(join(tmpdir(), 'design-import-'));
test.after(() => rmSync(folder, { recursive: true, force: true }));

// A page written by cairo (through librsvg): 200 x 120 pt filled red, a
// half-transparent blue circle and a green line 4 pt wide.
function cairoPdf() {
  const svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200pt' height='120pt' viewBox='0 0 200 120'>" +
    "<rect width='200' height='120' fill='#ff0000'/><circle cx='50' cy='60' r='20' fill='#0000ff' fill-opacity='0.5'/>" +
    "<path d='M10 10 L190 110' stroke='#00ff00' stroke-width='4' fill='none'/></svg>";
  writeFileSync(join(folder, 'page.svg'), svg);
  execFileSync('rsvg-convert', ['-f', 'pdf', '-o', join(folder, 'Pages.pdf'), join(folder, 'page.svg')]);
  return new Uint8Array(readFileSync(join(folder, 'Pages.pdf')));
}

// The Sketch fixture the drop group writes, zipped by /usr/bin/zip.
function sketchFile() {
  const source = join(folder, 'sketch-source');
  mkdirSync(join(source, 'pages'), { recursive: true });
  writeFileSync(join(source, 'document.json'), JSON.stringify({
    _class: 'document',
    pages: [{ _class: 'MSJSONFileReference', _ref_class: 'MSImmutablePage', _ref: 'pages/page-source' }],
  }));
  writeFileSync(join(source, 'pages', 'page-source.json'), JSON.stringify({
    _class: 'page', do_objectID: 'page-source', name: 'Sketch page',
    layers: [{
      _class: 'rectangle', do_objectID: 'Red', name: 'Sketch red', rotation: 0, isFlippedHorizontal: false, isFlippedVertical: false,
      isVisible: true, isLocked: false, booleanOperation: -1,
      frame: { _class: 'rect', x: 20, y: 30, width: 120, height: 80 },
      style: {
        _class: 'style', contextSettings: { _class: 'graphicsContextSettings', blendMode: 0, opacity: 1 },
        fills: [{ _class: 'fill', isEnabled: true, fillType: 0, color: { _class: 'color', red: 1, green: 0, blue: 0, alpha: 1 } }],
        borders: [],
      },
    }],
  }));
  rmSync(join(folder, 'Drawing.sketch'), { force: true });
  execFileSync('/usr/bin/zip', ['-qr', join(folder, 'Drawing.sketch'), 'document.json', 'pages'], { cwd: source });
  return new Uint8Array(readFileSync(join(folder, 'Drawing.sketch')));
}

const brief = (layer) => [layer.type, layer.name, layer.x, layer.y, layer.width, layer.height, layer.fill, layer.stroke, layer.strokeWidth, layer.opacity];

test('a cairo-written PDF page becomes a frame of its size holding its painted shapes', async () => {
  const bytes = cairoPdf();
  assert.match(new TextDecoder('latin1').decode(bytes), /Producer \(cairo /);
  const read = await readPdfDesign(bytes);
  const doc = designProject(read, { name: 'Pages', ids: counterIds() });
  assert.equal(doc.name, 'Pages');
  assert.equal(doc.pages.length, 1);
  const [frame, ...shapes] = doc.pages[0].nodes;
  assert.deepEqual(brief(frame), ['frame', 'Page 1', 0, 0, 200, 120, '#ffffff', undefined, undefined, undefined]);
  assert.ok(shapes.every((s) => s.parentId === frame.id && s.type === 'path'));
  assert.deepEqual(shapes.map(brief), [
    ['path', 'Shape 1', 0, 0, 200, 120, '#ff0000', undefined, undefined, undefined],
    ['path', 'Shape 2', 30, 40, 40, 40, '#0000ff', undefined, undefined, 0.502],
    ['path', 'Shape 3', 10, 10, 180, 100, 'none', '#00ff00', 4, undefined],
  ]);
  assert.equal(shapes[0].path, 'M0 0L200 0L200 120L0 120Z');
  assert.equal(describeDesign(read), '1 page with 4 layers.');
});

// Pixels of a PNG or JPEG as ImageMagick decodes them (RGBA, 8 bits).
const pixelsOf = (bytes) => execFileSync('convert', ['-', '-depth', '8', 'rgba:-'], { input: bytes });

// Two pages written by cairo through rsvg-convert from one SVG: a linear
// gradient in three stops, a radial one, a stroked circle, a bold DejaVu
// Sans text with a non-ASCII letter and a PNG picture.
async function cairoGradientsPdf() {
  const pixels = Uint8Array.from([255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255, 10, 20, 30, 200, 100, 0]);
  const png = await encodePng(3, 2, 3, pixels);
  const svg = "<svg xmlns='http://www.w3.org/2000/svg' width='300pt' height='200pt' viewBox='0 0 300 200'><defs>" +
    "<linearGradient id='l' x1='0' y1='0' x2='1' y2='0'><stop offset='0' stop-color='#ff0000'/><stop offset='0.5' stop-color='#00ff00'/><stop offset='1' stop-color='#0000ff'/></linearGradient>" +
    "<radialGradient id='r'><stop offset='0' stop-color='#ffffff'/><stop offset='1' stop-color='#000000'/></radialGradient></defs>" +
    "<rect x='10' y='10' width='120' height='60' fill='url(#l)'/><circle cx='200' cy='50' r='40' fill='url(#r)'/>" +
    "<circle cx='60' cy='140' r='30' fill='none' stroke='#000000' stroke-width='3'/>" +
    "<text x='120' y='150' font-family='DejaVu Sans' font-weight='bold' font-size='18' fill='#336699'>Hello B\u00fchne</text>" +
    `<image x='220' y='120' width='60' height='40' href='data:image/png;base64,${bytesToBase64(png)}'/></svg>`;
  writeFileSync(join(folder, 'gradients.svg'), svg);
  execFileSync('rsvg-convert', ['-f', 'pdf', '-o', join(folder, 'Gradients.pdf'), join(folder, 'gradients.svg'), join(folder, 'gradients.svg')]);
  return { pdf: new Uint8Array(readFileSync(join(folder, 'Gradients.pdf'))), png };
}

test('a two-page cairo PDF keeps its gradients, its text and its picture', async () => {
  const { pdf, png } = await cairoGradientsPdf();
  const read = await readPdfDesign(pdf);
  const doc = designProject(read, { name: 'Gradients', ids: counterIds(), families: ['DejaVu Sans', 'DejaVu Serif'] });
  assert.equal(doc.pages.length, 2);
  for (const [index, page] of doc.pages.entries()) {
    const [frame, linear, radial, ring, text, picture] = page.nodes;
    assert.deepEqual(brief(frame), ['frame', `Page ${index + 1}`, 0, 0, 300, 200, '#ffffff', undefined, undefined, undefined]);
    assert.deepEqual(brief(linear), ['path', 'Shape 1', 10, 10, 120, 60, '#ff0000', undefined, undefined, undefined]);
    assert.deepEqual(linear.paints, [{ type: 'linear', angle: 0, stops: [
      { position: 0, color: '#ff0000', opacity: 1 }, { position: 0.5, color: '#00ff00', opacity: 1 }, { position: 1, color: '#0000ff', opacity: 1 },
    ] }]);
    assert.deepEqual(brief(radial).slice(0, 6), ['path', 'Shape 2', 160, 10, 80, 80]);
    assert.deepEqual(radial.paints, [{ type: 'radial', cx: 0.5, cy: 0.5, radius: 0.5, stops: [
      { position: 0, color: '#ffffff', opacity: 1 }, { position: 1, color: '#000000', opacity: 1 },
    ] }]);
    assert.deepEqual(brief(ring), ['path', 'Shape 3', 30, 110, 60, 60, 'none', '#000000', 3, undefined]);
    // The baseline at y 150 (cairo writes 150.000977) sits 0.9 of the size below the box's top.
    assert.deepEqual([text.type, text.text, text.x, Math.round(text.y * 100) / 100, text.fontSize, text.fontFamily, text.fontWeight, text.fill, text.textResize],
      ['text', 'Hello Bühne', 120, 150 - 0.9 * 18, 18, 'DejaVu Sans', 700, '#336699', 'auto-width']);
    assert.ok(text.width > 100 && text.width < 140, `text width ${text.width}`);
    assert.deepEqual(brief(picture), ['image', 'Picture 1', 220, 120, 60, 40, undefined, undefined, undefined, undefined]);
    assert.match(picture.image, /^data:image\/png;base64,/);
    assert.deepEqual(pixelsOf(Buffer.from(picture.image.split(',')[1], 'base64')), pixelsOf(png));
  }
  assert.equal(describeDesign(read), '2 pages with 12 layers.');
  const elsewhere = designProject(read, { name: 'Gradients', ids: counterIds(), families: ['Noto Sans'] });
  assert.equal(elsewhere.pages[0].nodes[4].fontFamily, 'DejaVu Sans', 'the fallback family');
});

test("LibreOffice's PDF of a drawing keeps its texts, pictures and gradient", async () => {
  const bytes = new Uint8Array(readFileSync(new URL('./fixtures/office-drawing.pdf', import.meta.url)));
  const read = await readPdfDesign(bytes);
  const nodes = designProject(read, { name: 'Office', ids: counterIds(), families: ['DejaVu Serif', 'DejaVu Sans'] }).pages[0].nodes;
  const texts = nodes.filter((n) => n.type === 'text');
  assert.deepEqual(texts.map((t) => [t.text, t.fontFamily, t.fontWeight ?? 400, t.fill, t.rotation ?? 0]), [
    ['Grüße aus Zorla', 'DejaVu Serif', 400, '#000000', 0],
    ['fett rot', 'DejaVu Serif', 700, '#c00000', 0],
    ['– Ende', 'DejaVu Serif', 400, '#000000', 0],
    ['Schräg', 'DejaVu Serif', 400, '#000000', -30],
  ]);
  // The three portions of one line share its baseline and follow on, a
  // space's width apart (a portion's blanks are not part of its box).
  assert.ok(texts.slice(0, 3).every((t) => t.y === texts[0].y && Math.abs(t.fontSize - 20.013) < 1e-6));
  for (const [before, after] of [[texts[0], texts[1]], [texts[1], texts[2]]]) {
    const gap = after.x - (before.x + before.width);
    assert.ok(gap > 3 && gap < 10, `${before.text} | ${after.text}: ${gap}`);
  }

  const [photo, alpha] = nodes.filter((n) => n.type === 'image');
  // The JPEG goes in as the very bytes pdfimages takes out of the file.
  writeFileSync(join(folder, 'office.pdf'), bytes);
  execFileSync('pdfimages', ['-j', join(folder, 'office.pdf'), join(folder, 'office')]);
  assert.equal(photo.image, `data:image/jpeg;base64,${readFileSync(join(folder, 'office-000.jpg')).toString('base64')}`);
  assert.deepEqual([photo.x, photo.width, photo.height].map(Math.round), [28, 136, 91]);
  // The PNG's alpha came as a soft mask (inverted by its /Decode).
  const sources = [...readFileSync(new URL('./fixtures/office-drawing.fodg', import.meta.url), 'utf8').matchAll(/<office:binary-data>([^<]+)</g)];
  assert.deepEqual(pixelsOf(Buffer.from(alpha.image.split(',')[1], 'base64')), pixelsOf(Buffer.from(sources[1][1], 'base64')));

  const gradient = nodes.find((n) => n.paints);
  assert.equal(gradient.paints[0].type, 'linear');
  assert.equal(gradient.paints[0].angle, -90, 'red at the bottom, blue at the top');
  assert.deepEqual(gradient.paints[0].stops.map((s) => s.color), ['#ff0000', '#0100fe']);
  assert.deepEqual(read.leftOut, {});
});

// One page of 100 x 50 pt: a blue rectangle, a red line drawn at half
// stroke alpha through a graphics state, a grey square in a form moved
// right by its matrix, and a text run in the standard Helvetica.
async function pageObjects() {
  const content = '0 0 1 rg 10 20 30 10 re f q /H gs 1 0 0 RG 2 w 0 0 m 10 0 l S Q /F Do BT /F1 12 Tf (Hi \\(1\\)) Tj ET';
  return {
    1: '<< /Type /Catalog /Pages 2 0 R >>',
    2: '<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 50] >>',
    3: '<< /Type /Page /Parent 2 0 R /Resources << /XObject << /F 5 0 R >> /ExtGState << /H 6 0 R >> /Font << /F1 8 0 R >> >> /Contents 4 0 R >>',
    4: { dict: '/Filter /FlateDecode', data: await zlib(new TextEncoder().encode(content)) },
    5: { dict: '/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 0 1 50 0]', data: '0.5 g 0 0 5 5 re f' },
    6: '<< /Type /ExtGState /ca 0.25 /CA 0.5 >>',
    8: '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  };
}

// Objects 1, 2, 3 and 6 moved into a compressed object stream (number 7).
async function inObjectStream(objects) {
  const moved = [1, 2, 3, 6];
  let header = '';
  let body = '';
  for (const num of moved) {
    header += `${num} ${body.length} `;
    body += `${objects[num]} `;
  }
  const data = await zlib(new TextEncoder().encode(header + body));
  const rest = Object.fromEntries(Object.entries(objects).filter(([num]) => !moved.includes(Number(num))));
  rest[7] = { dict: `/Type /ObjStm /N ${moved.length} /First ${header.length} /Filter /FlateDecode`, data };
  return { objects: rest, inStream: Object.fromEntries(moved.map((num, i) => [num, [7, i]])) };
}

test('cross-reference tables, cross-reference and object streams, and a lost table all lead to the same page', async () => {
  const objects = await pageObjects();
  const packed = await inObjectStream(objects);
  const files = {
    table: await pdfFile(objects),
    'object stream': await pdfFile(packed.objects, { xref: 'stream', inStream: packed.inStream }),
    'lost table': await pdfFile(objects, { xref: 'none' }),
  };
  for (const [name, bytes] of Object.entries(files)) {
    const read = await readPdfDesign(bytes);
    assert.equal(read.pages.length, 1, name);
    const [frame] = read.pages[0].layers;
    assert.deepEqual([frame.width, frame.height], [100, 50], name);
    assert.deepEqual(frame.children.map(brief), [
      ['path', 'Shape 1', 10, 20, 30, 10, '#0000ff', undefined, undefined, undefined],
      ['path', 'Shape 2', 0, 50, 10, 0, 'none', '#ff0000', 2, 0.5],
      ['path', 'Shape 3', 50, 45, 5, 5, '#808080', undefined, undefined, undefined],
      ['text', 'Hi (1)', 0, 39.2, 36, 14.4, '#0000ff', undefined, undefined, undefined],
    ], name);
    assert.deepEqual(read.leftOut, {}, name);
  }
});

// A one-page PDF of 100 x 100 pt drawing `content` with `resources`; the
// objects from 10 on are the test's own.
const pagePdf = (content, resources, objects = {}) => pdfFile({
  1: '<< /Type /Catalog /Pages 2 0 R >>',
  2: '<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>',
  3: `<< /Type /Page /Parent 2 0 R /Resources << ${resources} >> /Contents 4 0 R >>`,
  4: { dict: '', data: content },
  ...objects,
});

test('text comes through ToUnicode maps, composite fonts and simple encodings, at its place and turn', async () => {
  const toUnicode = '/CIDInit /ProcSet findresource begin begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange ' +
    '2 beginbfrange <0001> <0003> <03A9> <0010> <0011> [<0043> <D83DDE00>] endbfrange 1 beginbfchar <0020> <0020> endbfchar endcmap end';
  const cases = [
    ['a composite font through a ToUnicode range, with /W widths', 'BT /C 10 Tf 10 50 Td <000100020003 0020 00100011> Tj ET',
      '/Font << /C 10 0 R >>', {
        10: '<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+NotoSans-BoldItalic /Encoding /Identity-H /DescendantFonts [11 0 R] /ToUnicode 12 0 R >>',
        11: '<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NotoSans-BoldItalic /DW 500 /W [1 3 1000 16 [250 750]] >>',
        12: { dict: '', data: toUnicode },
      }, { text: 'ΩΪΫ C😀', family: 'Noto Sans', weight: 700, italic: true, x: 10, width: (3000 + 500 + 250 + 750) / 100 }],
    ['a simple font through /Differences over WinAnsi', 'BT /S 20 Tf 0 0 0 RG 1 Tr 2 0 0 2 5 20 Tm (AB\\351) Tj ET',
      '/Font << /S 10 0 R >>', {
        10: '<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSerif /FirstChar 65 /LastChar 66 /Widths [600 700] ' +
          '/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [66 /uni2713] >> /FontDescriptor 11 0 R >>',
        11: '<< /Type /FontDescriptor /Flags 32 /MissingWidth 400 >>',
      }, { text: 'A✓é', family: 'Liberation Serif', weight: 400, italic: false, x: 5, width: (600 + 700 + 400) * 0.04, size: 40 }],
    ['MacRoman, word spacing and a kerning gap read as a space', 'BT /M 10 Tf 5 Tw [(\\212) -300 (b c)] TJ ET',
      '/Font << /M 10 0 R >>', { 10: '<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /MacRomanEncoding >>' },
      { text: 'ä b c', family: 'Courier', weight: 400, italic: false, x: 0, width: (4 * 600 + 300) / 100 + 5 }],
    ['a turned run, glyph by glyph', 'BT /H 10 Tf 0 1 -1 0 50 10 Tm (a) Tj 0 1 -1 0 50 15 Tm (b) Tj ET',
      '/Font << /H 10 0 R >>', { 10: '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>' },
      { text: 'ab', family: 'Helvetica', weight: 400, italic: false, rotation: -90, width: 10 }],
  ];
  for (const [name, content, resources, objects, want] of cases) {
    const read = await readPdfDesign(await pagePdf(content, resources, objects));
    const texts = read.pages[0].layers[0].children;
    assert.equal(texts.length, 1, name);
    const [t] = texts;
    assert.deepEqual([t.type, t.text, t.fontFamily, t.fontWeight, t.fontStyle === 'italic', t.rotation ?? 0],
      ['text', want.text, want.family, want.weight, want.italic, want.rotation ?? 0], name);
    assert.ok(Math.abs(t.width - want.width) < 1e-6, `${name}: width ${t.width}, not ${want.width}`);
    assert.equal(t.fontSize, want.size ?? 10, name);
    if (want.x !== undefined) assert.equal(t.x, want.x, name);
    assert.deepEqual(read.leftOut, {}, name);
  }
});

test("a PDF font's name and descriptor give its family, weight and slant", () => {
  const descriptor = (entries) => new Map(Object.entries(entries));
  for (const [name, desc, want] of [
    ['ABCDEF+DejaVuSans-BoldOblique', null, ['Deja Vu Sans', 700, true]],
    ['TimesNewRomanPS-BoldMT', null, ['Times New Roman', 700, false]],
    ['MinionPro-BoldIt', null, ['Minion Pro', 700, true]],
    ['Arial,Italic', null, ['Arial', 400, true]],
    ['NotoSans-SemiBold', null, ['Noto Sans', 600, false]],
    ['Times-Roman', null, ['Times', 400, false]],
    ['QWERTY+F1', descriptor({ Flags: 64 | (1 << 18) }), ['F1', 700, true]],
    ['Body', descriptor({ FontWeight: 300, ItalicAngle: -12 }), ['Body', 300, true]],
  ]) assert.deepEqual(Object.values(fontStyle(name, desc)), want, name);
});

test('shadings become gradient paints, with their ends, matrices and functions', async () => {
  const red = '/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1';
  const cases = [
    ['an axial shading that does not extend fades out past its ends', 'q 0 0 100 10 re W n /A sh Q',
      `/Shading << /A << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [25 0 75 0] /Function << ${red} >> >> >>`,
      { type: 'linear', angle: 0, stops: [
        { position: 0, color: '#000000', opacity: 0 }, { position: 0.25, color: '#000000', opacity: 0 }, { position: 0.25, color: '#ff0000', opacity: 1 },
        { position: 0.75, color: '#0000ff', opacity: 1 }, { position: 0.75, color: '#000000', opacity: 0 }, { position: 1, color: '#000000', opacity: 0 },
      ] }],
    ['a pattern fill placed by its matrix, running down the shape', '/Pattern cs /P scn 0 0 100 100 re f',
      `/Pattern << /P << /PatternType 2 /Matrix [0 -1 1 0 0 100] /Shading << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Extend [true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>`,
      { type: 'linear', angle: 90, stops: [{ position: 0, color: '#000000', opacity: 1 }, { position: 1, color: '#ffffff', opacity: 1 }] }],
    ['a radial shading from a stitched function in a reversed piece', 'q 0 0 100 100 re W n 1 0 0 1 50 50 cm /R sh Q',
      '/Shading << /R << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 0 0 50] /Extend [true true] /Function << /FunctionType 3 /Domain [0 1] ' +
        `/Functions [<< ${red} >> << ${red} >>] /Bounds [0.5] /Encode [0 1 1 0] >> >> >>`,
      { type: 'radial', cx: 0.5, cy: 0.5, radius: 0.5, stops: [
        { position: 0, color: '#ff0000', opacity: 1 }, { position: 0.5, color: '#0000ff', opacity: 1 }, { position: 1, color: '#ff0000', opacity: 1 },
      ] }],
    ['a sampled function in an indexed-free ICC space', 'q 0 0 100 100 re W n /S sh Q',
      '/Shading << /S << /ShadingType 2 /ColorSpace [/ICCBased 10 0 R] /Coords [0 0 100 0] /Extend [true true] /Function 11 0 R >> >>',
      { type: 'linear', angle: 0, stops: [
        { position: 0, color: '#ff0000', opacity: 1 }, { position: 0.5, color: '#00ff00', opacity: 1 }, { position: 1, color: '#0000ff', opacity: 1 },
      ] }],
  ];
  const objects = {
    10: { dict: '/N 3', data: 'not a profile' },
    11: { dict: '/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 8', data: new Uint8Array([255, 0, 0, 0, 255, 0, 0, 0, 255]) },
  };
  for (const [name, content, resources, paint] of cases) {
    const read = await readPdfDesign(await pagePdf(content, resources, objects));
    const [shape] = read.pages[0].layers[0].children;
    assert.deepEqual(shape.paints, [paint], name);
    assert.deepEqual(read.leftOut, {}, name);
  }
});

test('pictures in sampled colour spaces and masks become PNGs, drawn where the transform puts them', async () => {
  // 2 x 2 pixels: an indexed 2-bit picture, a 16-bit grey one with a colour
  // key, and a stencil mask painted in the fill colour.
  const cases = [
    ['indexed, 2 bits, turned a quarter', '0 40 -20 0 60 10 cm /I Do',
      '/Width 2 /Height 2 /BitsPerComponent 2 /ColorSpace [/Indexed /DeviceRGB 2 <ff000000ff000000ff>]', [0b00010000, 0b10000000],
      [[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255], [255, 0, 0, 255]], { x: 30, y: 60, width: 40, height: 20, rotation: -90 }],
    ['grey, 16 bits, with a colour key, mirrored', '10 0 0 -10 0 10 cm /I Do',
      '/Width 2 /Height 2 /BitsPerComponent 16 /ColorSpace /DeviceGray /Mask [0 0]', [0, 0, 255, 255, 128, 0, 255, 255],
      [[0, 0, 0, 0], [255, 255, 255, 255], [128, 128, 128, 255], [255, 255, 255, 255]], { x: 0, y: 90, width: 10, height: 10, flipY: true }],
    ['a stencil mask in the fill colour', '0 0.5 0 rg 20 0 0 20 10 10 cm /I Do',
      '/Width 2 /Height 2 /ImageMask true', [0b01000000, 0b10000000],
      [[0, 128, 0, 255], [0, 128, 0, 0], [0, 128, 0, 0], [0, 128, 0, 255]], { x: 10, y: 70, width: 20, height: 20 }],
  ];
  const inline = [
    ['an inline picture in hexadecimal', '0 0 20 20 re f 10 0 0 10 50 50 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID ff0000 00ff00 0000ff ffffff> EI 0 0 1 1 re f',
      [[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255], [255, 255, 255, 255]]],
    ['an inline picture of raw samples that hold "EI"', '10 0 0 10 50 50 cm BI /W 3 /H 1 /CS /G /BPC 8 ID  EI EI 0 0 1 1 re f',
      [[32, 32, 32, 255], [69, 69, 69, 255], [73, 73, 73, 255]]],
  ];
  for (const [name, content, pixels] of inline) {
    const read = await readPdfDesign(await pagePdf(content, ''));
    const layers = read.pages[0].layers[0].children;
    assert.deepEqual(layers.map((l) => l.type).filter((t) => t !== 'path'), ['image'], name);
    assert.equal(layers.at(-1).type, 'path', `${name}: the content goes on after the picture`);
    const picture = layers.find((l) => l.type === 'image');
    assert.deepEqual([picture.x, picture.y, picture.width, picture.height], [50, 40, 10, 10], name);
    assert.deepEqual([...pixelsOf(picture.picture.bytes)], pixels.flat(), name);
  }
  for (const [name, content, dict, data, pixels, place] of cases) {
    const read = await readPdfDesign(await pagePdf(content, '/XObject << /I 10 0 R >>', {
      10: { dict: `/Type /XObject /Subtype /Image ${dict}`, data: new Uint8Array(data) },
    }));
    const [picture] = read.pages[0].layers[0].children;
    assert.equal(picture.type, 'image', name);
    assert.deepEqual(Object.fromEntries(Object.keys(place).map((k) => [k, picture[k]])), place, name);
    assert.equal(picture.picture.mime, 'image/png', name);
    assert.deepEqual([...pixelsOf(picture.picture.bytes)], pixels.flat(), name);
  }
});

test('what cannot be converted is left out and named in the review', async () => {
  const content = '/Sh4 sh /Pattern cs /T scn 0 0 9 9 re f BT /F3 12 Tf (a) Tj /U 12 Tf (b) Tj ET /J Do /M gs BI /W 1 ID x EI /J Do /K Do';
  const resources = '/Shading << /Sh4 << /ShadingType 4 /ColorSpace /DeviceRGB >> >> /Pattern << /T << /PatternType 1 >> >> ' +
    '/Font << /F3 << /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] >> /U << /Subtype /TrueType /BaseFont /Symbolic /FontDescriptor << /Flags 4 >> >> >> ' +
    '/XObject << /J 10 0 R /K 11 0 R >> /ExtGState << /M << /SMask << /S /Luminosity >> >> >>';
  // A JPEG with a soft mask keeps its picture; the mask cannot go over it.
  const jpeg = execFileSync('convert', ['-size', '2x2', 'xc:#ff8000', 'jpg:-']);
  const read = await readPdfDesign(await pagePdf(content, resources, {
    10: { dict: '/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /JPXDecode', data: 'x' },
    11: { dict: '/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode /SMask 10 0 R', data: new Uint8Array(jpeg) },
  }));
  assert.deepEqual(read.pages[0].layers[0].children.map((l) => [l.type, l.picture.mime, Buffer.compare(l.picture.bytes, jpeg)]), [['image', 'image/jpeg', 0]]);
  assert.deepEqual(read.leftOut, { shadings: 1, tilingPatterns: 1, type3Fonts: 1, unmappedFonts: 1, pictures: 2, inlinePictures: 1, softMasks: 2 });
  assert.equal(describeDesign(read), '1 page with 2 layers. Left out, since they cannot be converted: a shading of an unsupported type, ' +
    'a fill with a tiling pattern, a Type 3 font, a font whose characters cannot be read, 2 pictures in an unsupported format, ' +
    'an inline picture and 2 soft masks.');
});

test('files that cannot be read as PDF pages are refused with a sentence', async () => {
  const objects = await pageObjects();
  const cases = [
    ['not a PDF', new TextEncoder().encode('hello'), /not a PDF file/],
    ['encrypted', await pdfFile(objects, { trailer: '/Encrypt << /Filter /Standard >> ' }), /Encrypted PDF files/],
    ['no pages', await pdfFile({ 1: '<< /Type /Catalog /Pages 2 0 R >>', 2: '<< /Type /Pages /Kids [] /Count 0 >>' }), /no pages/],
    ['a page tree that holds itself', await pdfFile({ 1: '<< /Type /Catalog /Pages 2 0 R >>', 2: '<< /Type /Pages /Kids [2 0 R] >>' }), /no pages/],
    ['no catalog', await pdfFile({ 1: '<< /Type /Pages /Kids [] >>' }, { root: 9 }), /no page tree/],
  ];
  for (const [name, bytes, message] of cases) await assert.rejects(readPdfDesign(bytes), message, name);
});

test('a content stream that inflates past its bound is left out, not read', async () => {
  const bomb = await zlib(new Uint8Array(40 << 20));
  const objects = { ...(await pageObjects()), 4: { dict: '/Filter /FlateDecode', data: bomb } };
  const read = await readPdfDesign(await pdfFile(objects));
  assert.deepEqual(read.pages[0].layers[0].children, []);
});

test('the Sketch file zipped by the zip tool opens as its page with the red rectangle', async () => {
  const read = await readSketch(sketchFile());
  const doc = designProject(read, { name: 'Drawing', ids: counterIds() });
  assert.deepEqual(doc.pages.map((p) => p.name), ['Sketch page']);
  assert.deepEqual(doc.pages[0].nodes.map(brief), [['rectangle', 'Sketch red', 20, 30, 120, 80, '#ff0000', undefined, undefined, undefined]]);
});

test('Sketch layers keep their kinds, page positions, styles and turns; unknown kinds are counted', async () => {
  const colour = (red, green, blue) => ({ _class: 'color', red, green, blue, alpha: 1 });
  const fill = (c) => ({ fills: [{ isEnabled: false, fillType: 0, color: colour(0, 0, 0) }, { isEnabled: true, fillType: 0, color: c }] });
  const page = {
    name: 'Screens',
    layers: [{
      _class: 'artboard', name: 'Phone', frame: { x: 100, y: 50, width: 300, height: 600 }, hasBackgroundColor: true, backgroundColor: colour(0, 0, 1),
      layers: [
        { _class: 'group', name: 'Card', frame: { x: 10, y: 20, width: 200, height: 100 }, layers: [
          { _class: 'oval', name: 'Dot', frame: { x: 5, y: 5, width: 10, height: 10 }, rotation: 30, isFlippedHorizontal: true,
            style: { ...fill(colour(0, 1, 0)), borders: [{ isEnabled: true, thickness: 2, color: colour(1, 0, 0) }], contextSettings: { opacity: 0.5 } } },
          { _class: 'bitmap', name: 'Photo', frame: { x: 0, y: 0, width: 10, height: 10 } },
        ] },
        { _class: 'text', name: 'Title', frame: { x: 0, y: 0, width: 100, height: 20 }, isVisible: false,
          attributedString: { string: 'Hello' },
          style: { textStyle: { encodedAttributes: { MSAttributedStringFontAttribute: { attributes: { size: 18 } }, MSAttributedStringColorAttribute: colour(1, 1, 1) } } } },
        { _class: 'shapePath', name: 'Tick', frame: { x: 0, y: 0, width: 10, height: 20 }, isClosed: true,
          points: [{ point: '{0, 0}' }, { point: '{1, 0.5}', hasCurveTo: true, curveTo: '{0.5, 0}' }, { point: '{0, 1}' }] },
      ],
    }],
  };
  const bytes = await makeZip({ 'document.json': JSON.stringify({ pages: [{ _ref: 'pages/a' }, { _ref: '../escape' }] }), 'pages/a.json': JSON.stringify(page) }, { deflate: ['pages/a.json'] });
  const read = await readSketch(bytes);
  assert.equal(read.skipped, 1);
  const nodes = designProject(read, { name: 'Screens', ids: counterIds() }).pages[0].nodes;
  const byName = Object.fromEntries(nodes.map((n) => [n.name, n]));
  assert.deepEqual(nodes.map((n) => [n.name, n.parentId ? nodes.find((p) => p.id === n.parentId).name : null]),
    [['Phone', null], ['Card', 'Phone'], ['Dot', 'Card'], ['Title', 'Phone'], ['Tick', 'Phone']]);
  assert.deepEqual(brief(byName.Phone), ['frame', 'Phone', 100, 50, 300, 600, '#0000ff', undefined, undefined, undefined]);
  assert.deepEqual(brief(byName.Dot), ['ellipse', 'Dot', 115, 75, 10, 10, '#00ff00', '#ff0000', 2, 0.5]);
  assert.deepEqual([byName.Dot.rotation, byName.Dot.flipX], [-30, true]);
  assert.deepEqual([byName.Title.text, byName.Title.fontSize, byName.Title.fill, byName.Title.visible], ['Hello', 18, '#ffffff', false]);
  assert.equal(byName.Tick.path, 'M0 0C0 0 5 0 10 10L0 20L0 0Z');
});

test('Sketch files without their documents are refused with a sentence', async () => {
  const cases = [
    ['not an archive', new TextEncoder().encode('plain text'), /no document.json|not a Sketch file/],
    ['no document', await makeZip({ 'pages/a.json': '{}' }), /no document.json/],
    ['no pages', await makeZip({ 'document.json': '{"pages":[]}' }), /no pages/],
    ['a page that is missing', await makeZip({ 'document.json': '{"pages":[{"_ref":"pages/x"}]}' }), /no pages\/x.json/],
  ];
  for (const [name, bytes, message] of cases) await assert.rejects(readSketch(bytes), message, name);
});

test('what a reader sends is taken field by field: unknown kinds, odd values and foreign path data stay out', () => {
  const result = { pages: [{ name: 'P\u0000age', layers: [
    { type: 'script', name: 'x' },
    { type: 'path', name: 'Evil', path: 'M0 0" onload="alert(1)', x: 0, y: 0, width: 1, height: 1 },
    { type: 'rectangle', name: 7, x: 1e300, y: 'no', width: -5, height: 10, fill: 'url(#x)', stroke: 'red', opacity: 9, rotation: NaN },
    { type: 'group', children: [{ type: 'group', children: [{ type: 'ellipse', fill: '#00ff00' }] }] },
  ] }, 'junk'] };
  const doc = designProject(result, { name: '', ids: counterIds() });
  assert.equal(doc.name, 'Imported design');
  assert.equal(doc.pages.length, 1);
  assert.equal(doc.pages[0].name, 'Page');
  const nodes = doc.pages[0].nodes;
  assert.deepEqual(nodes.map((n) => n.type), ['rectangle', 'group', 'group', 'ellipse']);
  assert.deepEqual([nodes[0].name, nodes[0].x, nodes[0].y, nodes[0].width, nodes[0].fill, nodes[0].stroke, nodes[0].opacity, nodes[0].rotation],
    ['Rectangle', 0, 0, 0, undefined, undefined, 1, undefined]);
  assert.equal(nodes[3].parentId, nodes[2].id);
  for (const nothing of [null, {}, { pages: 'x' }, { pages: [] }]) assert.equal(designProject(nothing, { name: 'N', ids: counterIds() }), null);
});

test('gradients, pictures and font families from a reader are checked before they reach the project', async () => {
  const png = await encodePng(1, 1, 3, Uint8Array.from([1, 2, 3]));
  const stops = [{ position: -1, color: '#ff0000', opacity: 7 }, { position: 0.5, color: 'red' }, { position: 2, color: '#0000ff' }];
  const result = { pages: [{ layers: [
    { type: 'path', path: 'M0 0L1 1', paints: [{ type: 'linear', angle: 1e9, stops }] },
    { type: 'path', path: 'M0 0L1 1', paints: [{ type: 'radial', cx: 0.2, radius: -3, stops: stops.slice(1) }] },
    { type: 'path', path: 'M0 0L1 1', paints: [{ type: 'image', image: 'javascript:alert(1)' }] },
    { type: 'image', picture: { mime: 'image/png', bytes: png } },
    { type: 'image', picture: { mime: 'image/png', bytes: new TextEncoder().encode('<svg onload="alert(1)"/>') } },
    { type: 'image', picture: { bytes: 'iVBORw0KGgo=' } },
    { type: 'text', text: 'Hi', fontFamily: 'Helvetica', fontWeight: 650.5, fontStyle: 'oblique', textResize: 'grow' },
  ] }] };
  const nodes = designProject(result, { name: 'Checked', ids: counterIds(), families: ['Nimbus Sans', 'Liberation Sans'] }).pages[0].nodes;
  assert.deepEqual(nodes.map((n) => n.type), ['path', 'path', 'path', 'image', 'text'], 'pictures that are not PNG or JPEG bytes are dropped');
  assert.deepEqual(nodes[0].paints, [{ type: 'linear', angle: 0, stops: [{ position: 0, color: '#ff0000', opacity: 1 }, { position: 1, color: '#0000ff', opacity: 1 }] }]);
  assert.equal(nodes[1].paints, undefined, 'one stop is no gradient');
  assert.equal(nodes[2].paints, undefined);
  assert.equal(nodes[3].image, `data:image/png;base64,${bytesToBase64(png)}`);
  assert.deepEqual([nodes[4].fontFamily, nodes[4].fontWeight, nodes[4].fontStyle, nodes[4].textResize], ['Liberation Sans', undefined, undefined, undefined]);

  const families = ['DejaVu Sans', 'Nimbus Roman', 'Caveat'];
  for (const [name, list, want] of [
    ['Deja Vu Sans', families, 'DejaVu Sans'], ['caveat', families, 'Caveat'], ['Times', families, 'Nimbus Roman'],
    ['Courier', families, 'DejaVu Sans'], ['Noto Sans', null, 'DejaVu Sans'], [undefined, families, 'DejaVu Sans'],
  ]) assert.equal(installedFamily(name, list), want, String(name));
});

// A stand-in for the browser's module worker: it runs the real worker's
// message handling on the reader its address names.
class FakeWorker {
  static made = [];
  constructor(url, options) {
    FakeWorker.made.push(this);
    this.url = String(url);
    this.options = options;
    this.terminated = false;
    const scope = { postMessage: (message) => queueMicrotask(() => this.onmessage?.({ data: structuredClone(message) })) };
    const reader = this.url.endsWith('/workers/pdf-worker.js') ? readPdfDesign : this.url.endsWith('/workers/sketch-worker.js') ? readSketch : null;
    if (!reader) throw new Error(`no worker at ${this.url}`);
    answerRequests(scope, reader);
    this.scope = scope;
  }
  postMessage(message) { this.scope.onmessage({ data: structuredClone(message) }); }
  terminate() { this.terminated = true; }
}

test('the reader runs in a module worker, and any answer but a result is refused', async () => {
  globalThis.Worker = FakeWorker;
  try {
    const read = await readDesignFile('pdf', cairoPdf());
    assert.equal(read.pages[0].layers[0].children[0].fill, '#ff0000');
    const worker = FakeWorker.made.at(-1);
    assert.deepEqual([worker.options, worker.terminated], [{ type: 'module' }, true]);
    await assert.rejects(readDesignFile('sketch', new TextEncoder().encode('x')), /not a Sketch file|no document.json/);
  } finally {
    delete globalThis.Worker;
  }
  const scripted = (answer) => () => ({
    terminate() { this.terminated = true; },
    postMessage() { if (answer) queueMicrotask(() => answer(this)); },
  });
  const cases = [
    ['a result without pages', (w) => w.onmessage({ data: { ok: true, result: { pages: 'x' } } }), /no usable answer/],
    ['a refusal', (w) => w.onmessage({ data: { ok: false, error: 'Bad file.' } }), /^Error: Bad file\.$/],
    ['a stopped worker', (w) => w.onerror({ preventDefault() {} }), /reader stopped/],
    ['no answer', null, /took too long/],
  ];
  for (const [name, answer, message] of cases) {
    let made;
    const makeWorker = (kind) => (made = scripted(answer)(kind));
    await assert.rejects(readDesignFile('pdf', new Uint8Array(4), { makeWorker, timeoutMs: 50 }), (error) => message.test(String(error)), name);
    assert.equal(made.terminated, true, name);
  }
});

test('a dropped PDF is reviewed and opens in place of a clean document, or in a new window over unsaved work', async () => {
  globalThis.Worker = FakeWorker;
  try {
    const boot = () => ({ kind: 'file', raw: JSON.stringify(project({ pages: [{ id: 'p1', name: 'One', nodes: [rect('a', 0, 0)] }] })) });
    const drop = { x: 10, y: 10, files: [{ name: 'Pages.pdf', type: 'application/pdf', data: bytesToBase64(cairoPdf()) }] };

    const cancelled = await connectedPage(boot());
    assert.equal(await cancelled.window.__studioNative('drop-files', drop), 0);
    assert.deepEqual(cancelled.ui.reviewedDesigns, [['pdf', 'Pages.pdf']]);
    assert.equal(cancelled.editor.doc.id, 'project-1');

    const clean = await connectedPage(boot());
    clean.ui.openDesigns = true;
    assert.equal(await clean.window.__studioNative('drop-files', drop), 1);
    assert.notEqual(clean.editor.doc.id, 'project-1');
    assert.equal(clean.editor.doc.name, 'Pages');
    assert.equal(clean.editor.dirty, true);
    assert.equal(clean.editor.page.nodes[1].fill, '#ff0000');

    const dirty = await connectedPage(boot());
    dirty.ui.openDesigns = true;
    dirty.editor.commit({ ...dirty.editor.doc, name: 'Edited' });
    const sketch = { x: 0, y: 0, files: [{ name: 'Drawing.sketch', type: 'application/octet-stream', data: bytesToBase64(sketchFile()) }] };
    assert.equal(await dirty.window.__studioNative('drop-files', sketch), 1);
    assert.equal(dirty.editor.doc.id, 'project-1', 'the unsaved document stays');
    const opened = dirty.native.messages.filter((m) => m.type === 'openDocument').map((m) => JSON.parse(m.raw));
    assert.deepEqual(opened.map((d) => [d.name, d.pages[0].nodes[0].name]), [['Drawing', 'Sketch red']]);
  } finally {
    delete globalThis.Worker;
  }
});

test('the review shows the reading, enables opening only after it succeeded, and cancels', async () => {
  installDom();
  const { reviewDesignFile } = await import('../../editor/js/view/design-review-dialog.js');
  const control = (name) => [...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === name);
  let finish;
  const opened = reviewDesignFile('pdf', 'Pages.pdf', () => new Promise((resolve) => { finish = resolve; }));
  assert.match(document.querySelector('[role=dialog]').textContent, /Reading Pages\.pdf/);
  assert.equal(control('Open PDF pages as project').disabled, true);
  const result = { pages: [{ name: 'Page 1', layers: [{ type: 'frame' }] }] };
  await new Promise((resolve) => setTimeout(resolve, 0));
  finish(result);
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.match(document.querySelector('[role=dialog]').textContent, /Pages\.pdf: 1 page with 1 layer\./);
  control('Open PDF pages as project').click();
  assert.equal(await opened, result);
  assert.equal(document.querySelector('[role=dialog]'), null);

  const failed = reviewDesignFile('sketch', 'Broken.sketch', async () => { throw new Error('The file has no document.json.'); });
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.match(document.querySelector('[role=dialog]').textContent, /Broken\.sketch cannot be imported: The file has no document\.json\./);
  assert.equal(control('Open editable project').disabled, true);
  control('Cancel Sketch import').click();
  assert.equal(await failed, null);
});

test('a PDF copied in a file manager and pasted goes through the same review and opens', async () => {
  globalThis.Worker = FakeWorker;
  try {
    const page = await connectedPage();
    page.ui.openDesigns = true;
    page.native.clipboard = { kind: 'files', files: [{ name: 'Pages.pdf', type: 'application/pdf', data: bytesToBase64(cairoPdf()) }] };
    assert.equal(await page.native.command(page.window, 'paste'), true);
    assert.deepEqual(page.ui.reviewedDesigns, [['pdf', 'Pages.pdf']]);
    assert.equal(page.editor.doc.name, 'Pages');
  } finally {
    delete globalThis.Worker;
  }
});
