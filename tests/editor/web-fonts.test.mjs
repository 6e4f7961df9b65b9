// The fonts that come with the editor: loaded into the page's font set when a
// document uses them, announced while they load, never reported missing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { installDom } from './dom.mjs';
import { diskFonts, editorWith } from './helpers.mjs';
import { WebFonts, bundledFontsOf } from '../../editor/js/model/web-fonts.js';

installDom();
const { Notices } = await import('../../editor/js/view/notices.js');
const { MissingFonts } = await import('../../editor/js/view/missing-fonts.js');
const { loadWebFonts } = await import('../../editor/js/view/font-loading.js');

const CAVEAT = readFileSync(new URL('../../editor/fonts/caveat-0.ttf', import.meta.url));
const text = (id, fontFamily) => ({ id, type: 'text', name: id, x: 0, y: 0, width: 200, height: 40, text: 'Hello', fontFamily });

// A font set as the browser keeps one: faces added, each loading until the
// test settles it.
function fontSet() {
  const set = { faces: [], settle: [] };
  set.add = (face) => set.faces.push(face);
  set.FontFace = class {
    constructor(family, data, descriptors) {
      Object.assign(this, { family, data, descriptors });
      this.loaded = new Promise((resolve, reject) => set.settle.push((ok) => (ok ? resolve(this) : reject(new Error('bad font data')))));
    }
    load() { return this.loaded; }
  };
  return set;
}
const turn = () => new Promise((resolve) => setTimeout(resolve, 0));

test('bundled families are found as CSS names them, whatever the case', () => {
  assert.deepEqual(bundledFontsOf(['caveat', ' Caveat ', 'CAVEAT']).map((f) => f.family), ['Caveat']);
  assert.deepEqual(bundledFontsOf(['Inter', 'Caveat Brush', 'sans-serif']), []);
});

test('a document that uses a bundled family shows "Loading fonts…" until its face has loaded', async () => {
  const set = fontSet();
  const webFonts = diskFonts(WebFonts, { fontSet: set, FontFace: set.FontFace });
  const editor = editorWith([text('plain', 'Inter')]);
  const area = document.createElement('div');
  const notices = new Notices(area, { timeout: 200 });
  loadWebFonts({ editor, webFonts, notices });
  assert.equal(area.textContent, '', 'nothing to load for Inter');

  editor.load({ ...editor.doc, pages: [{ ...editor.page, nodes: [text('a', 'caveat'), text('b', 'Caveat')] }] });
  const status = () => [...area.querySelectorAll('[role=status],[role=alert]')].map((n) => n.textContent).join(' | ');
  assert.match(status(), /Loading fonts…/, 'announced as the document is shown');
  for (let i = 0; i < 20 && set.faces.length === 0; i += 1) await turn();
  assert.equal(set.faces.length, 1, 'one face for the family');
  assert.equal(set.faces[0].family, 'Caveat');
  assert.deepEqual(Buffer.from(set.faces[0].data), CAVEAT, 'from the bundled file');
  for (let i = 0; i < 5; i += 1) notices.show(`passing ${i}`);
  assert.match(status(), /Loading fonts…/, 'passing notices do not push it out');
  set.settle[0](true);
  await turn();
  assert.doesNotMatch(status(), /Loading fonts/);

  editor.commit({ ...editor.doc, pages: [{ ...editor.page, nodes: [...editor.page.nodes, text('c', 'Caveat')] }] });
  assert.equal(set.faces.length, 1, 'a family is loaded once');
  assert.doesNotMatch(status(), /Loading fonts/);
});

test('a face that fails to load ends the status with an error', async () => {
  const set = fontSet();
  const webFonts = diskFonts(WebFonts, { fontSet: set, FontFace: set.FontFace });
  const area = document.createElement('div');
  loadWebFonts({ editor: editorWith([text('a', 'Caveat')]), webFonts, notices: new Notices(area, { timeout: 200 }) });
  for (let i = 0; i < 20 && set.settle.length === 0; i += 1) await turn();
  set.settle[0](false);
  await turn();
  assert.doesNotMatch(area.textContent, /Loading fonts/);
  assert.match(area.querySelector('[role=alert]').textContent, /The font Caveat could not be loaded: bad font data/);

  const unread = new WebFonts({ read: async () => { throw new Error('404 Not Found'); }, fontSet: set, FontFace: set.FontFace });
  const other = document.createElement('div');
  loadWebFonts({ editor: editorWith([text('a', 'Caveat')]), webFonts: unread, notices: new Notices(other, { timeout: 200 }) });
  for (let i = 0; i < 20 && /Loading/.test(other.textContent); i += 1) await turn();
  assert.match(other.textContent, /The font Caveat could not be loaded: 404 Not Found/);
});

test('bundled families are not missing; others the desktop lacks are', () => {
  const editor = editorWith([text('a', 'Caveat'), text('b', 'Lobster'), text('c', 'DejaVu Sans')]);
  const missing = new MissingFonts(editor, new Notices(document.createElement('div'), { timeout: 200 }));
  missing.setInstalled(['DejaVu Sans']);
  assert.equal(missing.element.title, 'Missing fonts: Lobster');
  missing.setInstalled(['DejaVu Sans', 'Lobster']);
  assert.equal(missing.element.hidden, true);
});
