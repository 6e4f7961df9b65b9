// Controls a person reaches in the started page: the toolbar and sidebar
// draw the editor's own icons under their names, and the document's colour
// profile is a choice in the page inspector.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { bootedWindow, project } from './helpers.mjs';

installDom();
const { MemoryStorage } = await import('../../editor/js/model/recovery.js');

test('toolbar and sidebar buttons show an icon of the editor and have a name, with no symbol text', async () => {
  const page = await bootedWindow(new MemoryStorage());
  await page.start();
  // Buttons labelled with words (tabs, "Export assets") need no icon.
  const controls = [...page.root.querySelectorAll('button.tool, button.icon-button')];
  assert.ok(controls.length > 40, `${controls.length} controls`);
  for (const button of controls) {
    const name = button.getAttribute('aria-label');
    assert.ok(name && name.trim(), button.outerHTML);
    assert.equal(button.textContent.trim(), '', `${name} draws text`);
    const svg = button.querySelector('svg.icon');
    assert.ok(svg && svg.getAttribute('aria-hidden') === 'true' && svg.children.length > 0, `${name} has no icon`);
  }
  const names = controls.map((b) => b.getAttribute('aria-label'));
  for (const name of ['Local plugins', 'Local widgets', 'Undo', 'Add page', 'Zoom to fit']) assert.ok(names.includes(name), name);
  const tabs = [...page.root.querySelectorAll('.sidebar-tab')].map((t) => t.textContent);
  assert.deepEqual(tabs, ['Layers', 'Assets']);
  page.lifetime.abort();
});

test('the colour profile is chosen in the page inspector, undoes, and is saved with the project', async () => {
  const page = await bootedWindow(new MemoryStorage());
  await page.start();
  // The project text the window is handed on Save.
  const saved = async () => {
    assert.equal(await page.target.__studioCommand('save'), true);
    return JSON.parse(page.native.messages.filter((m) => m.type === 'save').at(-1).data);
  };
  const profile = () => page.root.querySelector('select[aria-label="Color profile"]');
  assert.deepEqual([...profile().options].map((o) => [o.value, o.textContent]), [['srgb', 'sRGB'], ['display-p3', 'Display P3']]);
  assert.equal(profile().value, 'srgb');
  profile().value = 'display-p3';
  profile().dispatchEvent(new window.Event('change'));
  assert.equal((await saved()).colorProfile, 'display-p3');
  assert.equal(profile().value, 'display-p3');
  assert.equal(await page.target.__studioCommand('undo'), true);
  assert.equal('colorProfile' in await saved(), false);
  assert.equal(profile().value, 'srgb', 'the control follows the undo');
  assert.equal(await page.target.__studioCommand('redo'), true);
  assert.equal(profile().value, 'display-p3');
  profile().value = 'srgb';
  profile().dispatchEvent(new window.Event('change'));
  assert.equal('colorProfile' in await saved(), false);
  page.lifetime.abort();
});

test('"play-prototype" plays the page frames in the window, moved by buttons and arrow keys', async () => {
  const page = await bootedWindow(new MemoryStorage());
  await page.start();
  await page.target.__studioDocument(JSON.stringify(project({ pages: [{ id: 'p1', name: 'One', nodes: [
    { id: 'f1', type: 'frame', name: 'Home', x: 0, y: 0, width: 120, height: 80, fill: '#ffffff' },
    { id: 'f2', type: 'frame', name: 'Detail', x: 200, y: 0, width: 120, height: 80, fill: '#3b5bdb' },
  ] }] })));
  assert.equal(await page.target.__studioCommand('play-prototype'), true);
  const dialog = document.querySelector('[role=dialog][aria-label="Prototype player"]');
  const picture = dialog.querySelector('img');
  const counter = dialog.querySelector('[role=status]');
  assert.equal(picture.alt, 'Home');
  assert.equal(counter.textContent, 'Home: 1 of 2');
  assert.match(decodeURIComponent(picture.src), /^data:image\/svg\+xml;charset=utf-8,<svg/);
  assert.match(decodeURIComponent(picture.src), /#ffffff/);
  dialog.querySelector('[aria-label="Next frame"]').click();
  assert.equal(counter.textContent, 'Detail: 2 of 2');
  assert.match(decodeURIComponent(picture.src), /#3b5bdb/);
  dialog.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
  assert.equal(counter.textContent, 'Home: 1 of 2', 'the last frame leads back to the first');
  dialog.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
  assert.equal(counter.textContent, 'Detail: 2 of 2');
  assert.equal(await page.target.__studioCommand('play-prototype'), true);
  assert.equal(document.querySelectorAll('[aria-label="Prototype player"]').length, 1);
  page.lifetime.abort();
});

test('a focused colour profile choice keeps showing the choice when the inspector is drawn again', async () => {
  const page = await bootedWindow(new MemoryStorage());
  await page.start();
  const profile = () => page.root.querySelector('select[aria-label="Color profile"]');
  profile().focus();
  profile().value = 'display-p3';
  profile().dispatchEvent(new window.Event('change'));
  // Installed fonts arriving draw the inspector again around the focused choice.
  await page.target.__studioNative('fonts-changed');
  assert.equal(document.activeElement, profile());
  assert.equal(profile().value, 'display-p3');
  page.lifetime.abort();
});
