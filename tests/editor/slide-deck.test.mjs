// The PowerPoint deck: its parts are well-formed XML that libxml2 reads,
// every relationship points at a part of the package, every part has its
// content type, and each top-level frame becomes one slide with its shapes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, posix } from 'node:path';
import { deckParts, deckSlides, hexColor, xmlText } from '../../editor/js/export/pptx.js';
import { project, rect } from './helpers.mjs';

// Two pages: three frames become slides, in page order; a hidden frame and
// a top-level rectangle do not.
function deck() {
  return project({
    name: 'Quarterly <review>',
    workspace: 'slides',
    pages: [
      {
        id: 'p1', name: 'One', nodes: [
          { id: 'f1', type: 'frame', name: 'Opening', x: 100, y: 50, width: 960, height: 540, fill: '#ffeedd' },
          rect('card', 110, 70, { parentId: 'f1', width: 200, height: 100, fill: '#3b5bdb', radius: 20 }),
          { id: 'dot', parentId: 'f1', type: 'ellipse', name: 'Dot', x: 400, y: 300, width: 50, height: 50, fill: '#f08c0080' },
          { id: 'title', parentId: 'f1', type: 'text', name: 'Title', x: 120, y: 400, width: 600, height: 40, text: 'Q3 & <Q4>\u0007\nnext line', fontSize: 32, fontWeight: 700, fill: '#1f2430' },
          rect('ghost', 130, 80, { parentId: 'f1', visible: false }),
          rect('loose', 2000, 2000),
          { id: 'hidden-frame', type: 'frame', name: 'Hidden', x: 3000, y: 0, width: 960, height: 540, visible: false },
          { id: 'f2', type: 'frame', name: 'Middle', x: 1200, y: 50, width: 480, height: 270, fill: 'rebeccapurple' },
        ],
      },
      { id: 'p2', name: 'Two', nodes: [{ id: 'f3', type: 'frame', name: 'Closing', x: 0, y: 0, width: 960, height: 540, fill: '#ffffff' }] },
    ],
  });
}

function partMap(doc) {
  return new Map(deckParts(doc).map((part) => [part.name, part.data]));
}

// [{id, type, target}] of a relationships part.
function relationships(xml) {
  return [...xml.matchAll(/<Relationship Id="([^"]+)" Type="([^"]+)" Target="([^"]+)"\/>/g)]
    .map(([, id, type, target]) => ({ id, type: type.split('/').pop(), target }));
}

// The part a relationship of `source` names.
function resolved(source, target) {
  const folder = posix.dirname(source.replace(/_rels\/([^/]+)\.rels$/, '$1'));
  return posix.normalize(posix.join(folder === '.' || source === '_rels/.rels' ? '' : folder, target));
}

test('every part of the deck is well-formed XML for libxml2', () => {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-deck-'));
  try {
    const names = [];
    for (const [name, data] of partMap(deck())) {
      const file = join(dir, name);
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, data);
      names.push(file);
    }
    assert.equal(names.length, 9 + 2 * 3, 'the fixed parts and two parts per slide');
    // xmllint fails, naming the part, when any of them is not well-formed.
    execFileSync('xmllint', ['--noout', '--nonet', ...names], { stdio: 'pipe' });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('every relationship names a part of the package, and every part has its content type', () => {
  const parts = partMap(deck());
  const names = [...parts.keys()];
  for (const required of ['[Content_Types].xml', '_rels/.rels', 'ppt/presentation.xml', 'ppt/slideMasters/slideMaster1.xml',
    'ppt/slideLayouts/slideLayout1.xml', 'ppt/theme/theme1.xml']) {
    assert.ok(parts.has(required), required);
  }
  const reached = new Set();
  for (const name of names.filter((n) => n.endsWith('.rels'))) {
    const source = name === '_rels/.rels' ? '' : name.replace(/_rels\/([^/]+)\.rels$/, '$1');
    assert.ok(source === '' || parts.has(source), `${name} belongs to a part`);
    const rels = relationships(parts.get(name));
    assert.equal(new Set(rels.map((r) => r.id)).size, rels.length, `${name}: ids are unique`);
    for (const rel of rels) {
      const target = resolved(name, rel.target);
      assert.ok(parts.has(target), `${name} ${rel.id} -> ${target}`);
      reached.add(target);
    }
  }
  assert.deepEqual(names.filter((n) => !n.endsWith('.rels') && n !== '[Content_Types].xml' && !reached.has(n)), [],
    'no part that nothing points at');

  const types = parts.get('[Content_Types].xml');
  const overrides = new Map([...types.matchAll(/<Override PartName="\/([^"]+)" ContentType="([^"]+)"\/>/g)].map(([, part, type]) => [part, type]));
  for (const name of names.filter((n) => !n.endsWith('.rels') && n !== '[Content_Types].xml')) {
    assert.ok(overrides.has(name), `${name} has an override`);
  }
  assert.match(types, /<Default Extension="rels" ContentType="application\/vnd\.openxmlformats-package\.relationships\+xml"\/>/);
  assert.equal(overrides.get('ppt/presentation.xml'), 'application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml');
  assert.deepEqual([...overrides.keys()].filter((n) => !parts.has(n)), [], 'no override for a missing part');

  // The presentation lists its slides through its own relationships, in order.
  const presentationRels = new Map(relationships(parts.get('ppt/_rels/presentation.xml.rels')).map((r) => [r.id, r]));
  const listed = [...parts.get('ppt/presentation.xml').matchAll(/<p:sldId id="(\d+)" r:id="([^"]+)"\/>/g)];
  assert.deepEqual(listed.map(([, , rid]) => presentationRels.get(rid).target), ['slides/slide1.xml', 'slides/slide2.xml', 'slides/slide3.xml']);
  assert.ok(listed.every(([, id, rid]) => presentationRels.get(rid).type === 'slide' && Number(id) >= 256), 'slide ids start at 256');
  const master = parts.get('ppt/presentation.xml').match(/<p:sldMasterId id="\d+" r:id="([^"]+)"\/>/)[1];
  assert.equal(presentationRels.get(master).target, 'slideMasters/slideMaster1.xml');
});

test('one slide per visible top-level frame, each shape placed in its frame and scaled to the slide', () => {
  const { width, height, slides } = deckSlides(deck());
  assert.deepEqual([width, height], [960 * 9525, 540 * 9525], 'the first frame sets the slide size');
  assert.deepEqual(slides.map((s) => s.name), ['Opening', 'Middle', 'Closing']);
  assert.deepEqual(slides[0].shapes.map((s) => s.layer.id), ['card', 'dot', 'title'], 'hidden layers stay out');
  assert.deepEqual(slides[0].shapes[0].at, { x: 10 * 9525, y: 20 * 9525, cx: 200 * 9525, cy: 100 * 9525, rotation: 0 });
  assert.equal(slides[1].shapes.length, 0);

  const parts = partMap(deck());
  const [first, second, third] = [1, 2, 3].map((n) => parts.get(`ppt/slides/slide${n}.xml`));
  const cases = [
    ['a frame fill is the slide background', first, /<p:bg><p:bgPr><a:solidFill><a:srgbClr val="FFEEDD"><\/a:srgbClr><\/a:solidFill>/],
    ['a rounded rectangle keeps its corner as a share of its short side', first, /<a:prstGeom prst="roundRect"><a:avLst><a:gd name="adj" fmla="val 20000"\/>/],
    ['a rectangle is placed in its frame, in EMU', first, /<a:off x="95250" y="190500"\/><a:ext cx="1905000" cy="952500"\/>/],
    ['an ellipse with a translucent fill', first, /prst="ellipse".*?<a:srgbClr val="F08C00"><a:alpha val="50196"\/>/],
    ['text is escaped, controls dropped, lines become paragraphs', first, /<a:t>Q3 &amp; &lt;Q4&gt;<\/a:t><\/a:r><\/a:p><a:p><a:r>.*?<a:t>next line<\/a:t>/],
    ['text keeps its size in points and its weight', first, /<a:rPr lang="en-US" sz="2400" b="1"/],
    ['a frame of another size is scaled to fit the slide', parts.get('ppt/presentation.xml'), /<p:sldSz cx="9144000" cy="5143500"\/>/],
    ['a named colour is not guessed', second, /^(?![\s\S]*<p:bg>)/],
    ['a frame on the second page is the last slide', third, /<p:cSld name="Closing">/],
  ];
  for (const [label, xml, pattern] of cases) assert.match(xml, pattern, label);
  assert.doesNotMatch(first, /\u0007/);
});

test('colours and text the slides carry', () => {
  const colours = [
    ['#abc', { rgb: 'AABBCC', alpha: 1 }],
    ['#A1B2C3', { rgb: 'A1B2C3', alpha: 1 }],
    ['#00000000', { rgb: '000000', alpha: 0 }],
    [' #ffffff ', { rgb: 'FFFFFF', alpha: 1 }],
    ['red', null], ['rgb(1, 2, 3)', null], ['#12345', null], [undefined, null],
  ];
  for (const [value, expected] of colours) assert.deepEqual(hexColor(value), expected, String(value));
  assert.equal(xmlText('a\u0000b\uFFFEc\uD800d & e'), 'abcd &amp; e');
  assert.equal(xmlText('emoji \u{1F600} stays'), 'emoji \u{1F600} stays');
});

test('a document without a frame has no deck to write', () => {
  assert.throws(() => deckParts(project({ pages: [{ id: 'p', name: 'P', nodes: [rect('r', 0, 0)] }] })), /no slides/);
});

// The export dialog of a page over the stand-in desktop, as the window shows it.
async function dialogPage(bootstrap) {
  const { installDom } = await import('./dom.mjs');
  installDom();
  const { createUi } = await import('../../editor/js/view/ui.js');
  const { MemoryStorage } = await import('../../editor/js/model/recovery.js');
  const { connectedPage } = await import('./helpers.mjs');
  document.body.replaceChildren();
  const page = await connectedPage(bootstrap);
  const views = createUi({
    editor: page.editor, notices: { show: () => {} }, recentColours: document.createElement('datalist'), storage: new MemoryStorage(),
    desktop: {}, textSearch: {}, layerList: {}, inspector: {}, missingFonts: {},
  });
  page.ui.openExport = views.openExport;
  return page;
}
const section = () => document.querySelector('[aria-label="Export slide deck"]');
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

test('a slide deck\'s export dialog saves the deck as a PowerPoint package that unzip accepts', async () => {
  const page = await dialogPage({ kind: 'new', command: 'new-slides' });
  assert.equal(page.editor.doc.name, 'Untitled slides');
  await page.window.__studioCommand('export');
  assert.ok(section(), 'a slide deck offers the PowerPoint export');
  const button = [...section().querySelectorAll('button')].find((b) => b.textContent === 'Export PowerPoint');
  button.click();
  for (let i = 0; i < 100 && !page.native.files.has('Untitled slides.pptx'); i += 1) await settle();
  const saved = page.native.files.get('Untitled slides.pptx');
  assert.ok(saved?.base64, `saved: ${[...page.native.files.keys()]}`);
  const dir = mkdtempSync(join(tmpdir(), 'zorla-deck-'));
  try {
    const file = join(dir, 'deck.pptx');
    writeFileSync(file, Buffer.from(saved.data, 'base64'));
    execFileSync('unzip', ['-tq', file], { stdio: 'pipe' });
    const listed = execFileSync('unzip', ['-Z1', file], { encoding: 'utf8' }).trim().split('\n');
    assert.deepEqual(listed.sort(), deckParts(page.editor.doc).map((p) => p.name).sort());
    assert.equal(execFileSync('unzip', ['-p', file, 'ppt/slides/slide1.xml'], { encoding: 'utf8' }), partMap(page.editor.doc).get('ppt/slides/slide1.xml'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  for (const dialog of document.querySelectorAll('[role=dialog]')) dialog.querySelector('[aria-label="Close dialog"]').click();

  // A design has no deck to offer; a deck without frames says why it cannot export.
  const design = await dialogPage({ kind: 'new', command: 'new' });
  await design.window.__studioCommand('export');
  assert.equal(section(), null);
  for (const dialog of document.querySelectorAll('[role=dialog]')) dialog.querySelector('[aria-label="Close dialog"]').click();
  assert.equal(await design.files.exportDeck(), false);
  assert.match(design.notices.at(-1).text, /The export failed: The deck has no slides/);
});
