// Applies the colour theme to the page: "theme-dark" or "theme-light" on the
// document and on the application root, kept current as the choice, the
// desktop's preference and the stored key change. `onChoice` hears every new
// choice, so the window's own parts can follow it.

import { THEMES, THEME_KEY, readTheme, shownTheme, writeTheme } from '../model/theme.js';

export class ThemeView {
  #storage;
  #targets;
  #media;
  #legacy;
  #theme;
  #onChoice;

  constructor({ storage, targets, media, legacy = null, onChoice = () => {} }) {
    this.#storage = storage;
    this.#targets = targets;
    this.#media = media;
    this.#legacy = legacy;
    this.#theme = readTheme(storage, legacy);
    this.#onChoice = onChoice;
    media?.addEventListener?.('change', () => this.#apply());
    this.#apply();
  }

  get theme() { return this.#theme; }
  get shown() { return shownTheme(this.#theme, !!this.#media?.matches); }

  // Another window or the desktop wrote the key; null is a cleared storage.
  storageChanged(key) {
    if (key !== null && key !== THEME_KEY) return;
    this.#take(readTheme(this.#storage, this.#legacy));
  }

  choose(theme) {
    if (!THEMES.includes(theme)) return;
    // Storage that refuses the write still leaves the choice for this page.
    writeTheme(this.#storage, theme);
    this.#take(theme);
  }

  #take(theme) {
    const changed = theme !== this.#theme;
    this.#theme = theme;
    this.#apply();
    if (changed) this.#onChoice(theme);
  }

  // The "theme" command: the other one of light and dark, from now on.
  toggle() {
    this.choose(this.shown === 'dark' ? 'light' : 'dark');
  }

  #apply() {
    const dark = this.shown === 'dark';
    for (const target of this.#targets) {
      target.classList.toggle('theme-dark', dark);
      target.classList.toggle('theme-light', !dark);
    }
  }
}
