// The template gallery: "templates" lists the templates, choosing one offers
// "Use template", which hands the desktop a new project made from it (a
// fresh document id each time) to open in a window of its own.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { connectedPage } from './helpers.mjs';
import { parseProject } from '../../editor/js/model/document.js';
import { TEMPLATES, templateDocument } from '../../editor/js/model/templates.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { layerTree } from '../../editor/js/model/geometry.js';

installDom();
const { createUi } = await import('../../editor/js/view/ui.js');
const { Desktop } = await import('../../editor/js/desktop.js');
const { MemoryStorage } = await import('../../editor/js/model/recovery.js');

async function galleryPage() {
  document.body.replaceChildren();
  const page = await connectedPage();
  const views = createUi({
    editor: page.editor, notices: { show: (text) => page.notices.push({ text }) }, recentColours: document.createElement('datalist'),
    storage: new MemoryStorage(), desktop: new Desktop(page.window.desktop), textSearch: {}, layerList: {}, inspector: {}, missingFonts: {},
  });
  page.ui.openTemplates = views.openTemplates;
  return page;
}

// The self-tests' way of naming controls.
const names = (root) => [...root.querySelectorAll('button,[role=tab],[role=menuitem]')]
  .map((el) => (el.getAttribute('aria-label') || el.textContent).trim());
const control = (name, root) => [...root.querySelectorAll('button')].find((el) => (el.getAttribute('aria-label') || el.textContent).trim() === name);
const opened = (page) => page.native.messages.filter((m) => m.type === 'openDocument').map((m) => JSON.parse(m.raw));
const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

test('choosing a template and using it opens a new project from it with a fresh id, and closes the gallery', async () => {
  const page = await galleryPage();
  assert.equal(await page.window.__studioCommand('templates'), true);
  const gallery = document.querySelector('.template-gallery');
  assert.equal(gallery.getAttribute('role'), 'dialog');
  const choices = [...gallery.querySelectorAll('.template-choice')];
  assert.deepEqual(choices.map((c) => c.getAttribute('aria-label')), TEMPLATES.map((t) => t.name));
  assert.equal(names(gallery).filter((n) => /use|create|open|start/i.test(n)).join(' | '), 'Campaign starter', 'nothing to use before a choice');

  await page.window.__studioCommand('templates');
  assert.equal(document.querySelectorAll('.template-gallery').length, 1, 'asking again keeps the one gallery');
  const campaign = choices.find((c) => c.textContent.includes('Campaign starter'));
  campaign.click();
  assert.equal(campaign.getAttribute('aria-pressed'), 'true');
  assert.deepEqual(names(gallery).filter((n) => /use|create|open|start/i.test(n)), ['Campaign starter', 'Use template']);
  control('Use template', gallery).click();
  for (let i = 0; i < 50 && document.querySelector('.template-gallery'); i += 1) await settle();
  assert.equal(document.querySelector('.template-gallery'), null, 'the gallery closes once the window is asked for');

  // Twice more: every use is a document of its own.
  for (let round = 0; round < 2; round += 1) {
    await page.window.__studioCommand('templates');
    const again = document.querySelector('.template-gallery');
    control('Campaign starter', again).click();
    control('Use template', again).click();
    for (let i = 0; i < 50 && document.querySelector('.template-gallery'); i += 1) await settle();
  }
  const docs = opened(page);
  assert.equal(docs.length, 3);
  const ids = new Set([page.editor.doc.id, ...docs.map((d) => d.id)]);
  assert.equal(ids.size, 4, 'a fresh document id each time, never the window\'s own');
  const [first] = docs;
  assert.equal(parseProject(JSON.stringify(first), counterIds()).ok, true, 'the desktop is handed a project it can open');
  assert.deepEqual([first.name, first.workspace], ['Campaign starter', 'brand']);
  assert.deepEqual(layerTree(first.pages[0].nodes).map((item) => item.layer.type), ['frame', 'frame', 'frame']);
  const layerIds = docs.flatMap((d) => d.pages[0].nodes.map((l) => l.id));
  assert.equal(new Set(layerIds).size, layerIds.length, 'no layer id is shared between the copies');
});

test('a refused window leaves the gallery open with the reason', async () => {
  const page = await galleryPage();
  page.native.handle = async (message) => {
    if (message.type === 'openDocument') throw new Error('No more windows');
    return Object.getPrototypeOf(page.native).handle.call(page.native, message);
  };
  await page.window.__studioCommand('templates');
  const gallery = document.querySelector('.template-gallery');
  control('Pitch deck', gallery).click();
  control('Use template', gallery).click();
  for (let i = 0; i < 50 && page.notices.length === 0; i += 1) await settle();
  assert.match(page.notices.at(-1).text, /The template could not be opened: No more windows/);
  assert.ok(gallery.isConnected);
  assert.equal(control('Use template', gallery).disabled, false, 'it can be tried again');
});

test('every template places its layers inside their frames, side by side', () => {
  for (const template of TEMPLATES) {
    const doc = templateDocument(template, counterIds());
    const nodes = doc.pages[0].nodes;
    const frames = nodes.filter((l) => !l.parentId);
    assert.ok(frames.length > 0 && frames.every((f) => f.type === 'frame'), template.name);
    for (const layer of nodes.filter((l) => l.parentId)) {
      const frame = frames.find((f) => f.id === layer.parentId);
      assert.ok(layer.x >= frame.x && layer.y >= frame.y && layer.x + layer.width <= frame.x + frame.width
        && layer.y + layer.height <= frame.y + frame.height, `${template.name}: ${layer.name} lies inside ${frame.name}`);
    }
    frames.slice(1).forEach((frame, i) => assert.ok(frame.x > frames[i].x + frames[i].width, `${template.name}: frames do not overlap`));
  }
});
