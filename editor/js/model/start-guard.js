// Counts the starts of each document that never finished: a start is raised
// before the document shows and counts as finished a few seconds after the
// window accepted the page as ready. A document whose last two starts never
// finished (the page died each time) opens in safe mode instead. Counted per
// document, so that windows restored together do not add up.

export const START_PREFIX = 'zorla-start-guard-v1:';
export const SAFE_AFTER = 2;

const timers = { set: (fn, ms) => setTimeout(fn, ms), clear: (handle) => clearTimeout(handle) };

export class StartGuard {
  #storage;
  #timer;
  #settle;

  constructor(storage, { timer = timers, settle = 3000 } = {}) {
    this.#storage = storage;
    this.#timer = timer;
    this.#settle = settle;
  }

  // Starts of the document that began and never finished.
  unfinished(id) {
    try {
      const count = Number.parseInt(this.#storage.getItem(START_PREFIX + id) ?? '0', 10);
      return Number.isInteger(count) && count > 0 ? count : 0;
    } catch {
      return 0;
    }
  }

  safeMode(id) {
    return this.unfinished(id) >= SAFE_AFTER;
  }

  // Raised before the document shows.
  begin(id) {
    try {
      this.#storage.setItem(START_PREFIX + id, String(this.unfinished(id) + 1));
    } catch {
      // Without storage there is nothing to count; the page starts normally.
    }
  }

  // Once the window has accepted the page: the start counts as finished when
  // the page is still alive a little later. Returns a function that cancels.
  accepted(id) {
    const handle = this.#timer.set(() => this.clear(id), this.#settle);
    return () => this.#timer.clear(handle);
  }

  clear(id) {
    try {
      this.#storage.removeItem(START_PREFIX + id);
    } catch {
      // A count left behind is cleared by the next finished start.
    }
  }
}
