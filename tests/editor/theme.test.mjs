import test from 'node:test';
import assert from 'node:assert/strict';
import { THEME_KEY, readTheme } from '../../editor/js/model/theme.js';
import { ThemeView } from '../../editor/js/view/theme.js';

class Storage {
  constructor(entries = {}) { this.map = new Map(Object.entries(entries)); }
  getItem(key) { return this.map.has(key) ? this.map.get(key) : null; }
  setItem(key, value) { this.map.set(key, String(value)); }
  removeItem(key) { this.map.delete(key); }
}

class Media {
  constructor(matches) { this.matches = matches; this.listeners = []; }
  addEventListener(type, fn) { if (type === 'change') this.listeners.push(fn); }
  set(matches) { this.matches = matches; for (const fn of this.listeners) fn(); }
}

class Target {
  constructor() { this.classes = new Set(); }
  get classList() {
    return { toggle: (name, on) => (on ? this.classes.add(name) : this.classes.delete(name)) };
  }
  get theme() { return [...this.classes].sort().join(' '); }
}

function view(entries, desktopDark, legacy) {
  const storage = new Storage(entries);
  const media = new Media(desktopDark);
  const app = new Target();
  const choices = [];
  const theme = new ThemeView({ storage, targets: [app], media, legacy, onChoice: (choice) => choices.push(choice) });
  return { storage, media, app, theme, choices };
}

test('the stored choice, else a dark theme kept by an older version, else the desktop', () => {
  const cases = [
    [{ [THEME_KEY]: 'dark' }, null, 'dark'],
    [{ [THEME_KEY]: 'light' }, 'dark', 'light'],
    [{ [THEME_KEY]: 'system' }, 'dark', 'system'],
    [{ [THEME_KEY]: 'sepia' }, null, 'system'],
    [{}, 'dark', 'dark'],
    [{}, 'light', 'system'],
    [{}, null, 'system'],
  ];
  for (const [entries, legacy, want] of cases) assert.equal(readTheme(new Storage(entries), legacy), want, JSON.stringify([entries, legacy]));
  const throwing = { getItem() { throw new Error('denied'); } };
  assert.equal(readTheme(throwing), 'system');
});

test('"system" follows the desktop preference as it changes; an explicit choice does not', () => {
  const page = view({ [THEME_KEY]: 'system' }, false);
  assert.equal(page.app.theme, 'theme-light');
  page.media.set(true);
  assert.equal(page.app.theme, 'theme-dark');
  page.media.set(false);
  assert.equal(page.app.theme, 'theme-light');

  const fixed = view({ [THEME_KEY]: 'light' }, true);
  assert.equal(fixed.app.theme, 'theme-light');
  fixed.media.set(false);
  fixed.media.set(true);
  assert.equal(fixed.app.theme, 'theme-light');
});

test('a storage event for the key, or a cleared storage, is read again; other keys are not', () => {
  const page = view({ [THEME_KEY]: 'light' }, true);
  page.storage.setItem(THEME_KEY, 'system');
  page.theme.storageChanged('zorla.preferences');
  assert.equal(page.app.theme, 'theme-light');
  page.theme.storageChanged(THEME_KEY);
  assert.equal(page.app.theme, 'theme-dark');
  page.storage.setItem(THEME_KEY, 'light');
  page.theme.storageChanged(null);
  assert.equal(page.app.theme, 'theme-light');
  page.storage.removeItem(THEME_KEY);
  page.theme.storageChanged(THEME_KEY);
  assert.equal(page.theme.theme, 'system', 'a removed key restores the default');
  assert.equal(page.app.theme, 'theme-dark');
});

test('the theme command stores the other of what is shown; Preferences store their choice', () => {
  const page = view({}, true);
  page.theme.toggle();
  assert.equal(page.storage.getItem(THEME_KEY), 'light');
  assert.equal(page.app.theme, 'theme-light');
  page.theme.toggle();
  assert.equal(page.storage.getItem(THEME_KEY), 'dark');
  page.theme.choose('system');
  assert.equal(page.storage.getItem(THEME_KEY), 'system');
  page.media.set(false);
  assert.equal(page.app.theme, 'theme-light');
  page.theme.choose('sepia');
  assert.equal(page.storage.getItem(THEME_KEY), 'system', 'an unknown theme is not stored');
  assert.equal(page.theme.theme, 'system', 'nor taken');
});

test('each new choice is told, from the command, Preferences or another window; the desktop\'s changes are not', () => {
  const page = view({}, false);
  page.theme.toggle();
  page.theme.choose('dark');
  page.media.set(true);
  page.theme.choose('system');
  page.storage.setItem(THEME_KEY, 'light');
  page.theme.storageChanged(THEME_KEY);
  page.theme.storageChanged(THEME_KEY);
  page.theme.choose('sepia');
  assert.deepEqual(page.choices, ['dark', 'system', 'light']);
});
