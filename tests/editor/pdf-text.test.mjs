// PDF text as outside readers see it: every font embedded, the words of many
// scripts copied back exactly, and the ink as wide as the desktop's own text
// engine (pango over fontconfig, through rsvg-convert) draws the same line.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { documentPdf } from '../../editor/js/export/pdf.js';
import { testFonts } from './font-files-fixture.mjs';

const WORDS = 'Bühne – Ω € “q” ✓ Жук 中文 नमस्ते مرحبا بالعالم';
// pdftotext marks right-to-left stretches with embedding controls.
const BIDI_CONTROLS = /[\u202a-\u202e\u2066-\u2069]/g;
const FONTS = [
  { family: 'URW Gothic', weight: 400, pdfName: 'URWGothic-400' },
  { family: 'Caveat', weight: 400, pdfName: 'Caveat-400' },
  { family: 'DejaVu Sans', weight: 700, pdfName: 'DejaVuSans-700' },
];

const textLayer = (id, y, family, weight, text) => ({
  id, type: 'text', x: 0, y, width: 1400, height: 60, text, fontFamily: family, fontSize: 40, fontWeight: weight, fill: '#000000',
});

function withTemp(fn) {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-pdf-text-'));
  return Promise.resolve(fn(dir)).finally(() => rmSync(dir, { recursive: true, force: true }));
}

async function writePdf(dir, layers) {
  const file = join(dir, 'text.pdf');
  writeFileSync(file, await documentPdf({ name: 'Text', pages: [{ id: 'p', name: 'Page', nodes: layers }] }, { fonts: testFonts }));
  return file;
}

// The width of the ink in a picture (ImageMagick trims the white around it).
function inkWidth(png) {
  const [width] = execFileSync('convert', [png, '-background', 'white', '-flatten', '-fuzz', '30%', '-trim', '-format', '%w %h', 'info:'], { encoding: 'utf8' }).split(' ').map(Number);
  return width;
}

test('PDF text: every font is embedded and the words of each script copy back exactly', async () => {
  await withTemp(async (dir) => {
    const file = await writePdf(dir, FONTS.map((font, i) => textLayer(`t${i}`, i * 70, font.family, font.weight, WORDS)));
    // Subsets: the two Chinese collection faces alone are some 40 MB.
    assert.ok(statSync(file).size < 1_500_000, `${statSync(file).size} bytes`);
    const fonts = execFileSync('pdffonts', [file], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
    assert.ok(fonts.length >= FONTS.length);
    for (const row of fonts) assert.match(row, /Identity-H\s+yes\s+yes\s+yes/, `embedded subset with a ToUnicode map: ${row}`);
    for (const font of FONTS) assert.ok(fonts.some((row) => row.includes(`+${font.pdfName} `)), `${font.pdfName} drawn`);
    // Characters the layer's font lacks come from the fallback faces.
    assert.ok(fonts.some((row) => row.includes('+NotoSansCJKJP-')), 'Chinese in the CJK fallback');
    assert.ok(fonts.some((row) => row.includes('+DejaVuSans-400 ')), "Caveat's missing letters in DejaVu Sans");
    const lines = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' })
      .replace(BIDI_CONTROLS, '').split('\n').map((line) => line.trim()).filter(Boolean);
    assert.deepEqual(lines, FONTS.map(() => WORDS));
  });
});

test('PDF text: the ink is as wide as the desktop text engine draws it, in an installed, a bundled and a bold face', async () => {
  await withTemp(async (dir) => {
    // fontconfig with the bundled fonts, as the page has them.
    const conf = join(dir, 'fonts.conf');
    writeFileSync(conf, `<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig><include ignore_missing="yes">/etc/fonts/fonts.conf</include><dir>${fileURLToPath(new URL('../../editor/fonts/', import.meta.url))}</dir><cachedir>${join(dir, 'cache')}</cachedir></fontconfig>`);
    const line = 'Bühne – Ω € “q” Жук';
    for (const [i, font] of FONTS.entries()) {
      const pdf = await writePdf(dir, [textLayer('t', 0, font.family, font.weight, line)]);
      execFileSync('pdftoppm', ['-r', '72', '-png', '-singlefile', pdf, join(dir, `pdf${i}`)]);
      const svg = join(dir, `ref${i}.svg`);
      writeFileSync(svg, `<svg xmlns="http://www.w3.org/2000/svg" width="900" height="80"><rect width="900" height="80" fill="#fff"/>`
        + `<text x="10" y="50" font-family="${font.family}" font-size="40" font-weight="${font.weight}">${line}</text></svg>`);
      execFileSync('rsvg-convert', ['-o', join(dir, `ref${i}.png`), svg], { env: { ...process.env, FONTCONFIG_FILE: conf } });
      const drawn = inkWidth(join(dir, `pdf${i}.png`));
      const reference = inkWidth(join(dir, `ref${i}.png`));
      assert.ok(Math.abs(drawn - reference) <= reference * 0.12, `${font.family} ${font.weight}: PDF ink ${drawn} px, reference ${reference} px`);
    }
  });
});

test('PDF text: a bold line set in a face without bold is thickened, not left regular', async () => {
  await withTemp(async (dir) => {
    const file = await writePdf(dir, [textLayer('r', 0, 'Caveat', 400, 'Hamburg'), textLayer('b', 70, 'Caveat', 700, 'Hamburg')]);
    execFileSync('pdftoppm', ['-r', '72', '-png', '-singlefile', '-gray', file, join(dir, 'page')]);
    const ink = (y) => Number(execFileSync('convert', [join(dir, 'page.png'), '-crop', `1400x60+0+${y}`, '-threshold', '50%', '-negate', '-format', '%[fx:mean*w*h]', 'info:'], { encoding: 'utf8' }));
    const regular = ink(0);
    const bold = ink(70);
    assert.ok(regular > 0);
    assert.ok(bold > regular * 1.15, `bold ink ${bold}, regular ${regular}`);
  });
});

test('PDF text: a desktop that cannot hand over fonts fails the PDF in words instead of leaving the text out', async () => {
  const layers = [textLayer('t', 0, 'DejaVu Sans', 400, 'Hallo')];
  const refusing = async () => { throw new Error('The font file is not a regular file or too large.'); };
  await assert.rejects(documentPdf({ name: 'Text', pages: [{ id: 'p', name: 'Page', nodes: layers }] },
    { fonts: { bundled: testFonts.bundled, installed: refusing } }), /The fonts could not be read: The font file is not/);
});

test('PDF text: odd texts still give a PDF that reads, with the letters they hold', async () => {
  // Only DejaVu Sans is installed here: every character falls back to it or to nothing.
  const fonts = { bundled: testFonts.bundled, installed: async (family) => (family === 'DejaVu Sans' ? testFonts.installed(family) : []) };
  const cases = [
    ['a lone surrogate', 'abc\ud800def', 'abc'],
    ['a mark with nothing before it', '\u0301abc', 'abc'],
    ['control characters', 'abc\u0000\u0007def', 'abc'],
    ['an override of direction', '\u202eabc\u202c', 'abc'],
    ['a joined emoji sequence', 'abc \ud83d\udc69\u200d\ud83d\udc69\u200d\ud83d\udc67', 'abc'],
    ['Arabic only', '\u0645\u0631\u062d\u0628\u0627', '\u0645\u0631\u062d\u0628\u0627'],
    ['spaces only', '     ', ''],
    ['a very long line', 'abc '.repeat(3000), 'abc abc abc'],
    ['a family that is nowhere', 'abc', 'abc', 'No Such Family 12'],
  ];
  await withTemp(async (dir) => {
    for (const [what, text, expected, family = 'DejaVu Sans'] of cases) {
      const file = join(dir, 'odd.pdf');
      const layer = { ...textLayer('t', 0, family, 400, text), width: 0 };
      writeFileSync(file, await documentPdf({ name: 'Odd', pages: [{ id: 'p', name: 'Page', nodes: [layer] }] }, { fonts }));
      const read = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
      assert.ok(read.includes(expected), `${what}: read ${JSON.stringify(read.slice(0, 60))}`);
    }
  });
});
