// Mutation runs over the page's readers of outside input: project texts,
// clipboard envelopes, bootstraps, .fig files, local plug-in and widget
// packages and widget proposals, and the PDF's readers of path data and
// picture headers. A fixed seed keeps every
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
import { readMotion, layersAt, frameTimes } from '../../editor/js/motion/motion.js';
import { pathOps } from '../../editor/js/export/pdf/path-data.js';
import { dataUrlBytes, jpegInfo } from '../../editor/js/export/pdf/pictures.js';
import { readPluginPackage } from '../../editor/js/plugins/plugin-package.js';
import { readWidgetPackage } from '../../editor/js/widgets/widget-package.js';
import { checkWidgetProposal } from '../../editor/js/widgets/widget-runtime.js';
import { makeZip, pngHeader, kiwi, project, rect } from './helpers.mjs';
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
    { id: 'd', type: 'path', x: 5, y: 5, width: 10, height: 10, path: 'M0 0L10 10', pathWidth: 10, pathHeight: 10 },
  ] }],
});

test('project texts: reading never throws, and what reads also saves, draws and prints', async () => {
  const rand = random(1);
  const text = JSON.stringify(seedProject);
  for (let i = 0; i < 1500; i += 1) {
    const raw = i % 2 ? JSON.stringify(mutateJson(seedProject, rand)) : new TextDecoder().decode(mutateBytes(new TextEncoder().encode(text), rand));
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
    const d = new TextDecoder().decode(mutateBytes(encoder.encode(paths[i % paths.length]), rand));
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
