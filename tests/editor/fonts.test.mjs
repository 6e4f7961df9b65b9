import test from 'node:test';
import assert from 'node:assert/strict';
import { missingFamilies, usedFamilies } from '../../editor/js/model/fonts.js';
import { patchLayers, removeLayers } from '../../editor/js/model/edits.js';
import { WebFonts } from '../../editor/js/model/web-fonts.js';
import { diskFonts, editorWith, rect } from './helpers.mjs';

const text = (id, fontFamily) => ({ ...rect(id, 0, 0), type: 'text', text: id, fontFamily });

test('missing families: the used ones the desktop lacks, matched regardless of case', () => {
  const doc = {
    pages: [
      { id: 'a', nodes: [text('t1', 'Qorvin Sans'), text('t2', 'dejavu sans'), text('t3', ' Qorvin Sans '), rect('r', 0, 0)] },
      { id: 'b', nodes: [text('t4', 'Caveat'), text('t5', 'sans-serif'), text('t6', ''), text('t7', 42)] },
    ],
  };
  assert.deepEqual([...usedFamilies(doc)].sort(), ['Caveat', 'Qorvin Sans', 'dejavu sans']);
  assert.deepEqual(missingFamilies(doc, ['DejaVu Sans', 'Noto Serif']), ['Caveat', 'Qorvin Sans']);
  assert.deepEqual(missingFamilies(doc, ['DejaVu Sans', 'Caveat', 'Qorvin Sans']), []);
  assert.deepEqual(missingFamilies(doc, []), ['Caveat', 'Qorvin Sans', 'dejavu sans']);
  assert.deepEqual(missingFamilies(doc, null), [], 'no list from the desktop: nothing known to be missing');
});

test('edits and undo that change a family are seen', () => {
  const editor = editorWith([text('t1', 'Qorvin Sans')]);
  const installed = ['DejaVu Sans'];
  assert.deepEqual(missingFamilies(editor.doc, installed), ['Qorvin Sans']);
  editor.commit(patchLayers(editor.doc, editor.pageId, ['t1'], { fontFamily: 'DejaVu Sans' }));
  assert.deepEqual(missingFamilies(editor.doc, installed), []);
  editor.commit(patchLayers(editor.doc, editor.pageId, ['t1'], { fontFamily: 'Caveat' }));
  assert.deepEqual(missingFamilies(editor.doc, installed), ['Caveat']);
  editor.undo();
  assert.deepEqual(missingFamilies(editor.doc, installed), []);
});

test('on a long page, a family changed, added or removed anywhere is seen, whether the edit shifts the layers or not', () => {
  // Text layers far apart among 700 rectangles: in the first, second and third run of layers the page is looked through by.
  const nodes = Array.from({ length: 700 }, (_, i) => rect(`r${i}`, i, 0));
  nodes[5] = text('a', 'Alpha');
  nodes[300] = text('b', 'Beta');
  nodes[600] = text('c', 'Gamma');
  const editor = editorWith(nodes);
  const installed = ['Gamma'];
  const steps = [
    ['as opened', () => {}, ['Alpha', 'Beta'], ['Alpha', 'Beta', 'Gamma']],
    ['a family changed in the middle of a run', () => editor.commit(patchLayers(editor.doc, editor.pageId, ['b'], { fontFamily: 'Delta' })), ['Alpha', 'Delta'], ['Alpha', 'Delta', 'Gamma']],
    ['the first layer removed, shifting every run', () => editor.commit(removeLayers(editor.doc, editor.pageId, ['r0'])), ['Alpha', 'Delta'], ['Alpha', 'Delta', 'Gamma']],
    ['a family removed with its layer', () => editor.commit(removeLayers(editor.doc, editor.pageId, ['a'])), ['Delta'], ['Delta', 'Gamma']],
    ['a family put on the first layer of a run', () => editor.commit(patchLayers(editor.doc, editor.pageId, ['r258'], { type: 'text', text: 't', fontFamily: 'Epsilon' })), ['Delta', 'Epsilon'], ['Delta', 'Epsilon', 'Gamma']],
    ['undone', () => editor.undo(), ['Delta'], ['Delta', 'Gamma']],
    ['undone back to the start', () => { editor.undo(); editor.undo(); editor.undo(); }, ['Alpha', 'Beta'], ['Alpha', 'Beta', 'Gamma']],
    ['redone', () => { editor.redo(); editor.redo(); }, ['Alpha', 'Delta'], ['Alpha', 'Delta', 'Gamma']],
  ];
  for (const [what, act, missing, used] of steps) {
    act();
    assert.deepEqual(missingFamilies(editor.doc, installed), missing, what);
    assert.deepEqual([...usedFamilies(editor.doc)].sort(), used, what);
  }
});

test('families installed after the page started join it as font faces while used and installed', async () => {
  const { LateFonts } = await import('../../editor/js/view/late-fonts.js');
  const fonts = new Set();
  const made = [];
  class FontFace {
    constructor(family, bytes, descriptors) {
      Object.assign(this, { family, bytes: [...bytes], ...descriptors });
      made.push(this);
    }
    async load() { if (this.bytes[0] === 0) throw new Error('not a font'); }
  }
  const asked = [];
  const files = {
    'Qorvin Sans': [{ weight: 400, italic: false, data: 'AQID' }, { weight: 700, italic: true, data: 'AAAA' }],
    Caveat: [{ weight: 400, italic: false, data: 'BAUG' }],
    'Late Serif': [{ weight: 700, italic: true, data: 'T1RUTw==' }],
  };
  const desktop = { fontFiles: async (family) => { asked.push(family); return files[family] ?? []; } };
  const editor = editorWith([text('t1', 'qorvin sans'), text('t2', 'DejaVu Sans')]);
  const exports = diskFonts(WebFonts);
  const late = new LateFonts(editor, desktop, { fonts, FontFace, exports });
  // Caveat comes with the editor: its own rule is not at issue here.
  const embedded = () => exports.faceRules(editor.page.nodes.filter((layer) => layer.fontFamily !== 'Caveat'));

  await late.setInstalled(['DejaVu Sans', 'Caveat']);
  assert.deepEqual(asked, [], 'what was installed at the start the engine has itself');
  await late.setInstalled(['DejaVu Sans', 'Caveat', 'Qorvin Sans']);
  assert.deepEqual(asked, ['Qorvin Sans'], 'a used family installed later is asked for by its installed name');
  assert.deepEqual([...fonts].map((f) => [f.family, f.weight, f.style, f.bytes]), [['Qorvin Sans', '400', 'normal', [1, 2, 3]]],
    'each readable file is a face; one the engine refuses is left out');
  assert.equal(await embedded(), '@font-face{font-family:"Qorvin Sans";src:url(data:font/ttf;base64,AQID) format("truetype");font-weight:400;font-style:normal;}',
    'exports carry the faces the page took in, under the installed name');
  await late.setInstalled(['DejaVu Sans', 'Caveat', 'Qorvin Sans']);
  assert.equal(asked.length, 1, 'asked once');

  editor.commit(patchLayers(editor.doc, editor.pageId, ['t2'], { fontFamily: 'Caveat' }));
  await Promise.resolve();
  assert.equal(asked.length, 1, 'a family installed at the start is never asked for');

  await late.setInstalled(['DejaVu Sans', 'Caveat']);
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(fonts.size, 0, 'an uninstalled family\'s faces leave the page');
  assert.equal(await embedded(), '', 'and the exports');
  await late.setInstalled(['DejaVu Sans', 'Caveat', 'Qorvin Sans']);
  assert.deepEqual(asked, ['Qorvin Sans', 'Qorvin Sans'], 'and come back with it');
  assert.equal(fonts.size, 1);
  assert.match(await embedded(), /^@font-face\{font-family:"Qorvin Sans";src:url\(data:font\/ttf;base64,AQID\)/);

  await late.setInstalled(['DejaVu Sans', 'Caveat', 'Qorvin Sans', 'Late Serif']);
  assert.equal(asked.length, 2, 'a family nobody uses is not asked for');
  editor.commit(patchLayers(editor.doc, editor.pageId, ['t2'], { fontFamily: 'Late Serif' }));
  await Promise.resolve();
  assert.deepEqual(asked.at(-1), 'Late Serif', 'choosing it asks for it');
  assert.match(await embedded(), /font-family:"Late Serif";src:url\(data:font\/otf;base64,T1RUTw==\) format\("opentype"\);font-weight:700;font-style:italic;/,
    'an export made at once waits for the faces it names');
});
