// The interface scale: picked in Preferences, applied to the chrome through
// the root's --ui-scale, kept across pages, and read back only as one of the
// offered scales.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { connectedPage } from './helpers.mjs';
import { MemoryStorage } from '../../editor/js/model/recovery.js';
import { readPreferences, writePreferences } from '../../editor/js/model/preferences.js';

installDom();
const { createUi } = await import('../../editor/js/view/ui.js');

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

async function preferencesPage(storage) {
  document.body.replaceChildren();
  document.documentElement.style.removeProperty('--ui-scale');
  const page = await connectedPage({ kind: 'new', command: 'new' });
  const ui = createUi({
    editor: page.editor, notices: { show: () => {} }, recentColours: document.createElement('datalist'), storage,
    desktop: {}, textSearch: {}, layerList: {}, inspector: {}, missingFonts: {},
  });
  return ui;
}

function pick(label, value) {
  const field = document.querySelector(`[aria-label="${label}"]`);
  Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set.call(field, value);
  field.dispatchEvent(new window.Event('change', { bubbles: true }));
}

test('a stored scale reads back only when it is one of the offered ones', () => {
  const cases = [[1.25, 1.25], [2, 2], [1.3, 1], ['1.5', 1], [null, 1], [undefined, 1]];
  for (const [stored, want] of cases) {
    const storage = new MemoryStorage();
    writePreferences(storage, { checked: ['grid'], scale: stored });
    const read = readPreferences(storage);
    assert.equal(read.scale, want, JSON.stringify(stored));
    assert.deepEqual(read.checked, ['grid']);
  }
  const broken = new MemoryStorage();
  broken.setItem('zorla.preferences', '{');
  assert.equal(readPreferences(broken).scale, 1);
});

test('picking an interface scale sizes the chrome, and the next page starts at it', async () => {
  const storage = new MemoryStorage();
  const ui = await preferencesPage(storage);
  assert.equal(document.documentElement.style.getPropertyValue('--ui-scale'), '1');
  await ui.openPreferences();
  const field = document.querySelector('[aria-label="Interface scale"]');
  assert.deepEqual([...field.querySelectorAll('option')].map((o) => o.value), ['1', '1.25', '1.5', '2']);
  pick('Interface scale', '1.5');
  await settle();
  assert.equal(document.documentElement.style.getPropertyValue('--ui-scale'), '1.5');
  assert.equal(readPreferences(storage).scale, 1.5);

  await preferencesPage(storage);
  assert.equal(document.documentElement.style.getPropertyValue('--ui-scale'), '1.5');
});
