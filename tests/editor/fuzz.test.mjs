// Mutation runs over the page's readers of outside input: project texts,
// clipboard envelopes, bootstraps, .fig files, dropped PDF and Sketch files,
// local plug-in and widget packages and widget proposals, and the PDF's
// readers of path data and picture headers. A fixed seed keeps every
// run the same; a failure prints the input that caused it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { parseProject, serializeProject } from '../../editor/js/model/document.js';
import { parseClipboard } from '../../editor/js/model/clipboard.js';
import { importFig } from '../../editor/js/model/fig-import.js';
import { resolveBootstrap } from '../../editor/js/model/bootstrap.js';
import { RecoveryStore, MemoryStorage } from '../../editor/js/model/recovery.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { pageDrawing } from '../../editor/js/model/shapes.js';
import { documentPdf } from '../../editor/js/export/pdf.js';
import { CrashJournal, replayJournal, JOURNAL_PREFIX } from '../../editor/js/model/crash-journal.js';
import { keepRecovery } from '../../editor/js/model/autosave.js';
import { Editor } from '../../editor/js/model/editor.js';
import { readMotion, layersAt, frameTimes } from '../../editor/js/model/motion.js';
import { pathOps } from '../../editor/js/export/pdf/path-data.js';
import { dataUrlBytes, jpegInfo } from '../../editor/js/export/pdf/pictures.js';
import { checkPaintList } from '../../editor/js/code/code-source.js';
import { meshGeometry, meshShaderOf } from '../../editor/js/paint/shader-mesh.js';
import { readPdfDesign } from '../../editor/js/workers/pdf/read-pdf.js';
import { readSketch } from '../../editor/js/workers/sketch/read-sketch.js';
import { designProject } from '../../editor/js/model/design-import.js';
import { makeZip, pdfFile, pngHeader, kiwi, project, rect, zlib } from './helpers.mjs';
import { readPluginPackage } from '../../editor/js/plugins/plugin-package.js';
import { readWidgetPackage } from '../../editor/js/widgets/widget-package.js';
import { checkWidgetProposal } from '../../editor/js/widgets/widget-runtime.js';
import { bytesOf, counterPackage, pluginPackage } from './sandbox-worker.mjs';

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function mutateBytes(bytes, rand) {
  const out = Array.from(bytes);
  const edits = 1 + Math.floor(rand() * 8);
  for (let i = 0; i < edits; i += 1) {
    const at = Math.floor(rand() * (out.length + 1));
    const op = rand();
    if (op < 0.4 && out.length) out[Math.min(at, out.length - 1)] = Math.floor(rand() * 256);
    else if (op < 0.7) out.splice(at, 0, Math.floor(rand() * 256));
    else if (op < 0.9) out.splice(at, 1 + Math.floor(rand() * 16));
    else out.length = Math.floor(rand() * out.length);
  }
  return Uint8Array.from(out);
}

const VALUES = [null, true, false, 0, -1, 1e308, -0, 0.5, '', 'x', '#fff', [], {}, [1], { a: 1 }, 'é'.repeat(300)];

// Numbers that break arc and curve arithmetic: overflowing, vanishing,
// beyond single precision, signed zero, and text that is not a number.
const PATH_NUMBERS = ['1e300', '-1e300', '1e39', '3.4e38', '1e-300', '-0', '0', '1e308', '.', 'Infinity', 'NaN'];

// Path data with a few of its numbers swapped for such ones.
function mutatePathNumbers(d, rand) {
  return d.replace(/[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g, (number) => (rand() < 0.3 ? PATH_NUMBERS[Math.floor(rand() * PATH_NUMBERS.length)] : number));
}

// A copy of a JSON value with a few values swapped for odd ones.
function mutateJson(value, rand, depth = 0) {
  if (rand() < 0.08 || depth > 6) return VALUES[Math.floor(rand() * VALUES.length)];
  if (Array.isArray(value)) return value.filter(() => rand() > 0.05).map((v) => mutateJson(v, rand, depth + 1));
  if (value && typeof value === 'object') {
    const out = {};
    for (const [k, v] of Object.entries(value)) if (rand() > 0.05) out[k] = mutateJson(v, rand, depth + 1);
    return out;
  }
  return value;
}

const seedProject = project({
  pages: [{ id: 'p', name: 'P', background: { color: '#eee' }, nodes: [
    { id: 'a', type: 'frame', x: 0, y: 0, width: 100, height: 80, fill: '#fff', radius: 4 },
    { id: 'b', parentId: 'a', type: 'text', x: 4, y: 4, width: 50, height: 20, text: 'Hi', fontSize: 12, rotation: 30 },
    { id: 'c', type: 'star', x: 5, y: 5, width: 10, height: 10, paints: [{ color: '#f00' }], strokes: [{ paint: { color: '#000' }, width: 1 }] },
    { id: 'd', type: 'path', x: 5, y: 5, width: 10, height: 10, path: 'M0 0L10 10a1 1 0 0 1 5 5Q2 3 4 5C1 2 3 4 5 6Z', pathWidth: 10, pathHeight: 10 },
    { id: 'e', type: 'rectangle', x: 0, y: 0, width: 20, height: 10, paints: [{ type: 'shader', color: '#f80', shader: { shaderId: 'zorla.mesh', params: { topLeft: '#f00', topRight: '#0f0', bottomLeft: '#00f', bottomRight: '#fff', bend: 1 }, seed: 2 } }] },
    { id: 'f', type: 'code', x: 0, y: 0, width: 20, height: 10, code: { version: 1, html: '<p>x</p>', css: '', js: '' }, paints: [{ type: 'image', image: 'data:image/png;base64,iVBORw0KGgo=' }] },
  ] }],
});

test('project texts: reading never throws, and what reads also saves, draws and prints', async () => {
  const rand = random(1);
  const text = JSON.stringify(seedProject);
  const withPath = (d) => ({ ...seedProject, pages: [{ ...seedProject.pages[0], nodes: seedProject.pages[0].nodes.map((n) => (n.type === 'path' ? { ...n, path: d } : n)) }] });
  const seedPath = seedProject.pages[0].nodes.find((n) => n.type === 'path').path;
  for (let i = 0; i < 1500; i += 1) {
    // Every third input keeps the project whole and breaks its path's numbers,
    // so the PDF writer meets arcs and curves no mutation of bytes would make.
    const raw = i % 3 === 2 ? JSON.stringify(withPath(mutatePathNumbers(seedPath, rand)))
      : i % 3 ? JSON.stringify(mutateJson(seedProject, rand)) : new TextDecoder().decode(mutateBytes(new TextEncoder().encode(text), rand));
    let result;
    try {
      result = parseProject(raw, counterIds());
      if (!result.ok) continue;
      const again = parseProject(serializeProject(result.doc), counterIds());
      assert.ok(again.ok);
      for (const page of result.doc.pages) pageDrawing(page.nodes);
      await documentPdf(result.doc);
    } catch (error) {
      assert.fail(`${error.stack}\ninput: ${raw}`);
    }
  }
});

test('guest paint lists: checking never throws, and what passes holds only placed boxes, words and PNG canvases', () => {
  const rand = random(11);
  const seed = [
    { kind: 'box', x: 1, y: 2, width: 3, height: 4, background: 'rgb(0, 0, 255)', radius: [1, 1, 1, 1], borders: Array(4).fill({ width: 1, color: '#000', style: 'solid' }) },
    { kind: 'text', x: 1, y: 2, width: 3, height: 4, text: 'Hi', font: '16px sans-serif', color: 'rgba(0, 0, 0, 0.5)' },
    { kind: 'canvas', x: 1, y: 2, width: 3, height: 4, image: 'data:image/png;base64,iVBORw0KGgo=' },
  ];
  for (let i = 0; i < 2000; i += 1) {
    const items = mutateJson(seed, rand);
    try {
      const checked = checkPaintList(items);
      if (checked) assert.ok(checked.every((item) => ['box', 'text', 'canvas'].includes(item.kind) && [item.x, item.y, item.width, item.height].every(Number.isFinite)));
    } catch (error) {
      assert.fail(`${error.stack}\ninput: ${JSON.stringify(items)}`);
    }
  }
});

test('shader paints of any shape give a mesh of finite points inside the box, or none', () => {
  const rand = random(12);
  const seed = seedProject.pages[0].nodes.find((node) => node.id === 'e');
  for (let i = 0; i < 1000; i += 1) {
    const layer = mutateJson(seed, rand);
    try {
      const shader = meshShaderOf(layer);
      if (shader) assert.ok(meshGeometry(shader, shader.time, 4).positions.every((v) => Math.abs(v) <= 1 + 1e-6));
    } catch (error) {
      assert.fail(`${error.stack}\ninput: ${JSON.stringify(layer)}`);
    }
  }
});

test('clipboard envelopes: only plain errors come out', () => {
  const rand = random(2);
  const envelope = { format: 'zorla-clipboard', version: 1, project: { format: 'tessaron-ui', pages: seedProject.pages }, roots: ['a'] };
  for (let i = 0; i < 1500; i += 1) {
    const text = JSON.stringify(mutateJson(envelope, rand));
    try {
      const { layers, roots } = parseClipboard(text);
      assert.ok(Array.isArray(layers) && roots.every((r) => typeof r === 'string'));
    } catch (error) {
      if (!(error instanceof Error) || error instanceof TypeError || error instanceof RangeError) assert.fail(`${error.stack}\ninput: ${text}`);
    }
  }
});

test('local packages and widget views of any shape are refused in words or kept whole, and what is kept draws', () => {
  const rand = random(9);
  const seeds = [
    [readPluginPackage, pluginPackage({ ui: { html: '<p>x</p>', width: 300, height: 100 }, permissions: ['ui:show', 'selection:read'] })],
    [readWidgetPackage, counterPackage()],
  ];
  const view = { type: 'stack', padding: 12, gap: 8, fill: '#ece6f6', children: [
    { type: 'text', text: 'Count 1', fontSize: 16, bold: true },
    { type: 'stack', direction: 'horizontal', gap: 6, children: [{ type: 'button', label: 'Add', action: 'add', grow: true }] },
  ] };
  for (let i = 0; i < 1500; i += 1) {
    const [read, seed] = seeds[i % 2];
    const bytes = i % 4 < 2 ? bytesOf(mutateJson(seed, rand)) : mutateBytes(bytesOf(seed), rand);
    const result = read(bytes);
    assert.equal(typeof result.ok, 'boolean');
    if (!result.ok) assert.equal(typeof result.error, 'string', `no reason for ${new TextDecoder().decode(bytes)}`);
    else assert.deepEqual(read(bytesOf(result.package)).package, result.package, 'a kept package reads back the same');
    const proposal = mutateJson({ state: { count: 1 }, view }, rand);
    const checked = checkWidgetProposal(proposal);
    if (!checked.ok) continue;
    const layer = { id: 'w', type: 'widget', x: 0, y: 0, width: 240, height: 150, widget: { package: 'p', state: checked.state, view: checked.view } };
    const drawn = pageDrawing([layer]);
    assert.equal(drawn.length, 1);
    // A widget layer as a damaged project file holds it still draws.
    assert.ok(Array.isArray(pageDrawing([{ ...layer, widget: mutateJson(layer.widget, rand) }])));
  }
});

test('bootstraps of any shape give a document', async () => {
  const rand = random(3);
  const recovery = new RecoveryStore(new MemoryStorage());
  recovery.write('project-1', JSON.stringify(seedProject), true);
  const seeds = [
    { kind: 'file', raw: JSON.stringify(seedProject), explicitOpen: false },
    { kind: 'recovery', documentId: 'project-1', dirty: true },
    { kind: 'recovery', restoreActive: true },
    { kind: 'new', command: 'new-slides' },
    { kind: 'fig', name: 'F', data: btoa('fig-kiwi\u0000\u0000\u0000\u0000') },
  ];
  for (let i = 0; i < 600; i += 1) {
    const boot = mutateJson(seeds[i % seeds.length], rand);
    try {
      const result = await resolveBootstrap(boot, { ids: counterIds(), recovery });
      assert.ok(result.doc.pages.length >= 1 && typeof result.doc.id === 'string' && typeof result.dirty === 'boolean');
    } catch (error) {
      assert.fail(`${error.stack}\ninput: ${JSON.stringify(boot)}`);
    }
  }
});

test('.fig files: damaged archives and design data still import', async () => {
  const rand = random(4);
  const seeds = [
    await makeZip({ 'meta.json': '{"file_name":"A.fig"}', 'canvas.fig': kiwi(3, [5, 9]), 'thumbnail.png': pngHeader(10, 10) }, { deflate: ['canvas.fig'] }),
    await makeZip({ 'images/x': pngHeader(4, 4), 'canvas.fig': kiwi(1, [1]) }, { directory: false }),
    kiwi(48, [12, 40]),
  ];
  for (let i = 0; i < 900; i += 1) {
    const bytes = mutateBytes(seeds[i % seeds.length], rand);
    try {
      const doc = await importFig(bytes, 'Fuzz', counterIds());
      assert.ok(parseProject(serializeProject(doc), counterIds()).ok);
    } catch (error) {
      assert.fail(`${error.stack}\ninput (base64): ${Buffer.from(bytes).toString('base64')}`);
    }
  }
});

test('stored copies, undo steps and crash journals of any shape recover a document whose undo and redo keep working', async () => {
  const rand = random(5);
  // A copy with stored undo steps and a journal, as a page leaves them.
  const storage = new MemoryStorage();
  const due = [];
  const editor = new Editor(parseProject(JSON.stringify(seedProject), counterIds()).doc, { ids: counterIds() });
  keepRecovery(editor, { store: new RecoveryStore(storage), journal: new CrashJournal(storage), serialize: serializeProject, timer: { set: (fn) => due.push(fn), clear() {} } });
  const edit = (fn) => editor.commit(fn(editor.doc));
  edit((d) => ({ ...d, pages: [...d.pages, { id: 'q', name: 'Q', nodes: [rect('r', 1, 1)] }] }));
  edit((d) => ({ ...d, pages: d.pages.map((p, i) => (i === 0 ? { ...p, nodes: p.nodes.slice(1) } : p)) }));
  for (const fn of due.splice(0)) fn();
  edit((d) => ({ ...d, name: 'N' }));
  edit((d) => ({ ...d, pages: d.pages.map((p, i) => (i === 1 ? { ...p, name: 'Q2', nodes: [...p.nodes, rect('s', 2, 2)] } : p)) }));
  editor.undo();
  const copyKey = 'zorla.recovery.project-1';
  const copy = JSON.parse(storage.getItem(copyKey));
  const journal = JSON.parse(storage.getItem(`${JOURNAL_PREFIX}project-1`));
  for (let i = 0; i < 800; i += 1) {
    const mutated = new MemoryStorage();
    mutated.setItem(copyKey, JSON.stringify(i % 2 ? { ...copy, history: mutateJson(copy.history, rand) } : copy));
    mutated.setItem(`${JOURNAL_PREFIX}project-1`, i % 3 ? JSON.stringify(mutateJson(journal, rand)) : new TextDecoder().decode(mutateBytes(new TextEncoder().encode(JSON.stringify(journal)), rand)));
    const input = () => `copy history: ${JSON.stringify(JSON.parse(mutated.getItem(copyKey)).history)}\njournal: ${mutated.getItem(`${JOURNAL_PREFIX}project-1`)}`;
    try {
      const start = await resolveBootstrap({ kind: 'recovery', documentId: 'project-1', dirty: true }, { ids: counterIds(), recovery: new RecoveryStore(mutated), journal: new CrashJournal(mutated) });
      const recovered = new Editor(start.doc, { dirty: start.dirty, ids: counterIds(), history: start.history });
      replayJournal(recovered, start.journal);
      const shown = () => assert.ok(recovered.doc.pages.length >= 1 && recovered.doc.pages.every((p) => typeof p.id === 'string' && p.nodes.every((n) => n && typeof n === 'object')));
      shown();
      while (recovered.undo()) shown();
      while (recovered.redo()) shown();
    } catch (error) {
      assert.fail(`${error.stack}\n${input()}`);
    }
  }
});

test('page motion of any shape evaluates within its bounds', () => {
  const rand = random(6);
  const seed = { duration: 2, fps: 24, loop: true, tracks: [
    { id: 't', nodeId: 'a', property: 'x', keyframes: [{ time: 0, value: 0, easing: 'ease-in' }, { time: 1, value: 10, easing: 'hold' }, { time: 2, value: 5 }] },
    { id: 'u', nodeId: 'b', property: 'opacity', keyframes: [{ time: 0.5, value: 2 }] },
  ] };
  const nodes = seedProject.pages[0].nodes;
  for (let i = 0; i < 1500; i += 1) {
    const motion = mutateJson(seed, rand);
    try {
      const read = readMotion({ motion });
      if (!read) continue;
      const times = frameTimes(read);
      assert.ok(times.length >= 1 && times.length <= 600 * 60);
      for (const time of [0, times[times.length - 1], read.duration * 1.5, -1]) {
        for (const layer of layersAt(nodes, read, time)) assert.ok(Object.values(layer).every((v) => typeof v !== 'number' || Number.isFinite(v)));
      }
    } catch (error) {
      assert.fail(`${error.stack}\ninput: ${JSON.stringify(motion)}`);
    }
  }
});

test('path data and picture headers for the PDF: every input gives operators or nothing', () => {
  const rand = random(5);
  const encoder = new TextEncoder();
  const paths = ['M0 0L10 10', 'm1 2 3 4h5v-1z', 'M0 0Q10 0 10 10T20 20', 'M0 0C1 1 2 2 3 3S5 5 6 6', 'M0 0A5 5 0 1110 0a1.5.5-20 0 1 3e1 4z'];
  const jpeg = Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, 0, 20, 0, 40, 3, 1, 0x22, 0, 0xff, 0xd9]);
  for (let i = 0; i < 3000; i += 1) {
    const base = paths[i % paths.length];
    const d = i % 4 === 3 ? mutatePathNumbers(base, rand) : new TextDecoder().decode(mutateBytes(encoder.encode(base), rand));
    const bytes = mutateBytes(jpeg, rand);
    try {
      const ops = pathOps(d);
      assert.ok(ops === '' || /^[-\d. mlch\n]+$/.test(ops), ops);
      const info = jpegInfo(bytes);
      assert.ok(info === null || (info.width > 0 && info.height > 0));
      const url = `data:image/jpeg;base64,${Buffer.from(bytes).toString('base64')}${i % 3 ? '' : '%'}`;
      const data = dataUrlBytes(i % 2 ? url : `data:image/svg+xml,${d}`);
      assert.ok(data === null || data.bytes instanceof Uint8Array);
    } catch (error) {
      assert.fail(`${error.stack}\ninput: ${JSON.stringify(d)} ${Buffer.from(bytes).toString('base64')}`);
    }
  }
});

// A reader either gives pages that make a project, or refuses with a
// sentence of its own (a plain Error): never a fault of the reader itself.
async function readsOrRefuses(read, bytes, label) {
  let result;
  try {
    result = await read(bytes);
  } catch (error) {
    if (error?.constructor === Error && typeof error.message === 'string') return null;
    assert.fail(`${label}: ${error?.stack ?? error}\ninput (base64): ${Buffer.from(bytes).toString('base64')}`);
  }
  const doc = designProject(result, { name: 'Fuzz', ids: counterIds() });
  if (doc) assert.ok(parseProject(serializeProject(doc), counterIds()).ok, label);
  return result;
}

const PAGE = '<< /Type /Page /Parent 2 0 R /Resources << /XObject << /F 5 0 R >> >> /Contents 4 0 R >>';
const pdfOf = (content, extra = {}, options = {}) => pdfFile({
  1: '<< /Type /Catalog /Pages 2 0 R >>',
  2: '<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 50] >>',
  3: PAGE,
  4: { dict: '', data: content },
  5: { dict: '/Subtype /Form', data: '0 0 5 5 re f /F Do' },
  ...extra,
}, options);

test('dropped PDF files: damaged files read or refuse, and hostile ones stay within their bounds', async () => {
  const rand = random(9);
  const seeds = [
    await pdfOf('0 0 1 rg 10 20 30 10 re f q 2 0 0 2 0 0 cm 1 0 0 RG 0 0 m 10 0 l 5 5 10 10 20 0 c S Q /F Do BI /W 1 ID xyz EI'),
    await pdfOf('1 g 0 0 m 1 1 l h f*', { 4: { dict: '/Filter /FlateDecode', data: await zlib(new TextEncoder().encode('0 0 1 rg 0 0 9 9 re f')) } }, { xref: 'stream' }),
  ];
  for (let i = 0; i < 600; i += 1) await readsOrRefuses(readPdfDesign, mutateBytes(seeds[i % seeds.length], rand), 'mutated PDF');

  const many = (text, times) => text.repeat(times);
  const hostile = [
    ['nested arrays', await pdfOf(`${many('[', 100_000)} 0 0 9 9 re f`)],
    ['a form that draws itself many times', await pdfOf('/F Do', { 5: { dict: '/Subtype /Form', data: many('0 0 1 1 re f /F Do ', 400) } })],
    ['operands without end', await pdfOf(`${many('1 ', 200_000)}re f`)],
    ['one path of many segments', await pdfOf(`0 0 m ${many('1 1 l ', 120_000)}f`)],
    ['many shapes', await pdfOf(many('0 0 1 1 re f ', 30_000))],
    ['a length that names its own stream', new TextEncoder().encode('%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj 2 0 obj << /Type /Pages /Kids [3 0 R] >> endobj 3 0 obj << /Type /Page /Contents 4 0 R >> endobj 4 0 obj << /Length 4 0 R >> stream\n0 0 1 1 re f\nendstream endobj trailer << /Root 1 0 R >>')],
    ['a previous table that is itself', new TextEncoder().encode('%PDF-1.4\nxref\n0 1\n0000000000 65535 f \ntrailer << /Size 1 /Root 1 0 R /Prev 9 >>\nstartxref\n9\n%%EOF')],
    ['a page tree of a million kids', await pdfFile({ 1: '<< /Type /Catalog /Pages 2 0 R >>', 2: `<< /Type /Pages /Kids [${many('3 0 R ', 99_000)}] /MediaBox [0 0 1e9 -4] >>`, 3: '<< /Type /Page /Parent 2 0 R >>' })],
  ];
  for (const [label, bytes] of hostile) {
    const started = performance.now();
    const read = await readsOrRefuses(readPdfDesign, bytes, label);
    assert.ok(performance.now() - started < 20_000, `${label} took too long`);
    if (!read) continue;
    assert.ok(read.pages.length <= 100, label);
    for (const page of read.pages) {
      const [frame] = page.layers;
      assert.ok(frame.width > 0 && frame.width <= 100_000 && frame.height > 0 && frame.height <= 100_000, label);
      assert.ok(frame.children.length <= 10_000, label);
      assert.ok(frame.children.every((s) => s.path === undefined || s.path.split(/[MLCZ]/).length <= 50_002), label);
    }
  }
});

// A page whose resources reach every reader of shadings, functions, fonts,
// CMaps and pictures; objects from 10 on are the case's own.
const RICH = '/Shading << /A 10 0 R >> /Pattern << /P << /PatternType 2 /Shading 10 0 R >> >> /Font << /C 11 0 R /S 14 0 R >> ' +
  '/XObject << /I 15 0 R >> /ColorSpace << /X [/Indexed /DeviceRGB 1 <ff000000ff00>] >>';
const richPdf = (content, objects = {}) => pdfFile({
  1: '<< /Type /Catalog /Pages 2 0 R >>',
  2: '<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 50] >>',
  3: `<< /Type /Page /Parent 2 0 R /Resources << ${RICH} >> /Contents 4 0 R >>`,
  4: { dict: '', data: content },
  10: '<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true false] /Function << /FunctionType 3 /Domain [0 1] ' +
    '/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 2 >> 16 0 R] /Bounds [0.5] /Encode [0 1 0 1] >> >>',
  11: '<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans-Bold /Encoding /Identity-H /DescendantFonts [<< /W [1 [500 600] 3 9 700] >>] /ToUnicode 12 0 R >>',
  12: { dict: '', data: '1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0001> <0009> <0041> endbfrange 1 beginbfchar <000A> <D83DDE00> endbfchar' },
  14: '<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic /Encoding << /Differences [65 /Aring /uni0416 /g7] >> /Widths [600] /FirstChar 65 >>',
  15: { dict: '/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceRGB /SMask 17 0 R', data: new Uint8Array([0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0]) },
  16: { dict: '/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 4', data: new Uint8Array([0xf0, 0x0f, 0xff]) },
  17: { dict: '/Subtype /Image /Width 1 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray', data: new Uint8Array([0x80, 0x00]) },
  ...objects,
});
const RICH_CONTENT = 'q 0 0 50 50 re W n /A sh Q /Pattern cs /P scn 0 0 9 9 re f BT /C 12 Tf 2 0 0 2 5 5 Tm <0001000200030004000A> Tj ' +
  '/S 8 Tf 2 Tr [(AB) -400 (C)] TJ ET q 20 0 0 10 1 1 cm /I Do Q /X cs 1 sc 0 0 5 5 re f BI /W 2 /H 1 /CS /G /BPC 8 /F [/AHx] ID 00ff> EI';

test('dropped PDF files: shadings, functions, fonts, CMaps and pictures read or refuse within their bounds', async () => {
  const seed = await richPdf(RICH_CONTENT);
  const first = await readPdfDesign(seed);
  assert.deepEqual(first.pages[0].layers[0].children.map((l) => l.type), ['path', 'path', 'text', 'text', 'image', 'path', 'image'], 'the seed reaches every reader');
  const rand = random(11);
  for (let i = 0; i < 400; i += 1) await readsOrRefuses(readPdfDesign, mutateBytes(seed, rand), 'mutated PDF with shadings, fonts and pictures');

  const many = (text, times) => text.repeat(times);
  const hostile = [
    ['a sampled function of a billion samples', { 16: { dict: '/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [1000000000] /BitsPerSample 32', data: 'xy' } }],
    ['a sampled function shorter than its samples', { 16: { dict: '/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4096] /BitsPerSample 32', data: 'xy' } }],
    ['a stitching function made of itself', { 16: '<< /FunctionType 3 /Domain [0 1] /Functions [16 0 R 16 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>' }],
    ['stitching functions nested far and wide', Object.fromEntries(Array.from({ length: 30 }, (_, k) => [16 + k,
      `<< /FunctionType 3 /Domain [0 1] /Functions [${many(`${17 + k} 0 R `, 64)}] /Bounds [${many('0.5 ', 63)}] /Encode [${many('0 1 ', 64)}] >>`]))],
    ['shading coordinates past any size', { 10: '<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [1e308 -1e308 1e308 0 0 1e-300] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N -3 >> >>' }],
    ['a picture wider than any picture', { 15: { dict: '/Subtype /Image /Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace /DeviceRGB', data: 'x' } }],
    ['a 16-bit picture shorter than its rows', { 15: { dict: '/Subtype /Image /Width 2000 /Height 2000 /BitsPerComponent 16 /ColorSpace /DeviceCMYK', data: 'x' } }],
    ['a soft mask of another size and bit depth', { 17: { dict: '/Subtype /Image /Width 3000 /Height 1 /BitsPerComponent 16 /Decode [1 0]', data: new Uint8Array(6000) } }],
    ['a palette that names colours past its table', { 15: { dict: '/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 255 <00>]', data: new Uint8Array([0, 255]) } }],
    ['a CMap whose ranges span every code', { 12: { dict: '', data: `1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange ${many('1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange ', 50)}` } }],
    ['widths over every glyph id', { 11: '<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /W [0 4294967295 500 0 [1 2 3]] >>] /ToUnicode 12 0 R >>' }],
    ['differences without end', { 14: `<< /Subtype /Type1 /Encoding << /Differences [0 ${many('/A ', 100_000)}] >> >>` }],
  ];
  const cases = [
    ...await Promise.all(hostile.map(async ([label, objects]) => [label, await richPdf(RICH_CONTENT, objects)])),
    ['the same picture drawn a thousand times', await richPdf(many('q 10 0 0 10 0 0 cm /I Do Q ', 1000),
      { 15: { dict: '/Subtype /Image /Width 1024 /Height 1024 /BitsPerComponent 1 /ColorSpace /DeviceGray', data: new Uint8Array(128 * 1024) } })],
    ['text shown far and wide', await richPdf(`BT /S 8 Tf 1e300 0 0 1e300 1e300 0 Tm (${many('A', 60_000)}) Tj 0 0 Td ${many('(A) Tj 9 0 Td ', 20_000)}ET`)],
  ];
  for (const [label, bytes] of cases) {
    const started = performance.now();
    const read = await readsOrRefuses(readPdfDesign, bytes, label);
    assert.ok(performance.now() - started < 20_000, `${label} took too long`);
    if (!read) continue;
    const [frame] = read.pages[0].layers;
    assert.ok(frame.children.length <= 10_000, label);
    for (const layer of frame.children) {
      assert.ok(!layer.paints || layer.paints[0].stops.length <= 256, `${label}: ${layer.paints?.[0].stops.length} stops`);
      assert.ok(layer.type !== 'text' || layer.text.length <= 10_000, label);
      assert.ok(layer.type !== 'image' || layer.picture.bytes.length < 16 << 20, label);
    }
    assert.ok(frame.children.filter((l) => l.type === 'image').length <= 500, label);
  }

  // A gradient whose samples take half a megabyte, filling 300 shapes: read
  // once, it stays within what a file may decode, and every shape keeps it.
  const heavy = { dict: '/FunctionType 0 /Domain [0 1] /Range [' + many('0 1 ', 32) + '] /Size [4096] /BitsPerSample 32', data: new Uint8Array(4096 * 32 * 4).fill(0x80) };
  const filled = await readPdfDesign(await richPdf(many('/Pattern cs /P scn 0 0 9 9 re f ', 300), { 10: '<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 9 0] /Function 16 0 R >>', 16: heavy }));
  const shapes = filled.pages[0].layers[0].children;
  assert.equal(shapes.length, 300);
  assert.ok(shapes.every((shape) => shape.paints?.[0].stops.length >= 2), 'every shape keeps its gradient');
});

test('dropped Sketch files: damaged archives and odd documents read or refuse', async () => {
  const rand = random(10);
  const page = { name: 'P', layers: [{ _class: 'group', frame: { x: 1, y: 2, width: 3, height: 4 }, layers: [
    { _class: 'rectangle', name: 'R', frame: { x: 0, y: 0, width: 9, height: 9 }, style: { fills: [{ fillType: 0, color: { red: 1 } }] } },
    { _class: 'shapePath', frame: { width: 5, height: 5 }, points: [{ point: '{0, 0}' }, { point: '{1, 1}' }] },
    { _class: 'text', attributedString: { string: 'T' } },
  ] }] };
  const documentJson = JSON.stringify({ pages: [{ _ref: 'pages/p' }] });
  const seed = await makeZip({ 'document.json': documentJson, 'pages/p.json': JSON.stringify(page) }, { deflate: ['pages/p.json'] });
  for (let i = 0; i < 500; i += 1) {
    const bytes = i % 2
      ? mutateBytes(seed, rand)
      : await makeZip({ 'document.json': documentJson, 'pages/p.json': JSON.stringify(mutateJson(page, rand)) });
    await readsOrRefuses(readSketch, bytes, 'mutated Sketch file');
  }
  let deep = { _class: 'group', layers: [] };
  for (let i = 0; i < 2000; i += 1) deep = { _class: 'group', layers: [deep] };
  const nested = await readsOrRefuses(readSketch, await makeZip({ 'document.json': documentJson, 'pages/p.json': JSON.stringify({ layers: [deep] }) }), 'deep groups');
  let depth = 0;
  for (let layer = nested.pages[0].layers[0]; layer; layer = layer.children?.[0]) depth += 1;
  assert.ok(depth <= 33, `groups nest ${depth} deep`);
});
