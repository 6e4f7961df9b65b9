// The accent colour of the interface: the built-in one, or the desktop's as
// the shell pushes it. A pushed colour is kept in either mode; only the
// system mode shows it, and marks the root with data-accent="system".

export const ACCENT_MODES = ['zorla', 'system'];

export class AccentView {
  #root;
  #mode;
  #system = null;

  constructor(root, mode) {
    this.#root = root;
    this.#mode = ACCENT_MODES.includes(mode) ? mode : 'zorla';
    this.#apply();
  }

  get mode() { return this.#mode; }

  choose(mode) {
    if (!ACCENT_MODES.includes(mode)) return false;
    this.#mode = mode;
    this.#apply();
    return true;
  }

  // `hex` is a checked #rrggbb text.
  push(hex) {
    this.#system = hex;
    this.#apply();
  }

  #apply() {
    const system = this.#mode === 'system';
    if (system) this.#root.setAttribute('data-accent', 'system');
    else this.#root.removeAttribute('data-accent');
    // Without a pushed colour the stylesheet's built-in one shows.
    if (system && this.#system) this.#root.style.setProperty('--accent', this.#system);
    else this.#root.style.removeProperty('--accent');
  }
}
