// Short messages shown inside the page; they never interrupt the user.

import { h } from './dom.js';

export class Notices {
  #area;
  #timeout;

  constructor(area, { timeout = 8000 } = {}) {
    this.#area = area;
    this.#timeout = timeout;
  }

  show(text, { error = false } = {}) {
    const notice = h('div', { class: error ? 'notice notice-error' : 'notice', role: error ? 'alert' : 'status' }, [
      h('span', { class: 'notice-text', text }),
      h('button', { class: 'notice-dismiss', type: 'button', 'aria-label': 'Dismiss notice', text: '×', onclick: () => notice.remove() }),
    ]);
    this.#area.append(notice);
    this.#trim();
    setTimeout(() => notice.remove(), error ? this.#timeout * 2 : this.#timeout);
    return notice;
  }

  // A notice that stays until the caller removes it (the returned element).
  hold(text) {
    const notice = h('div', { class: 'notice notice-held', role: 'status' }, [h('span', { class: 'notice-text', text })]);
    this.#area.append(notice);
    return notice;
  }

  // At most four passing notices; held ones stay.
  #trim() {
    const passing = [...this.#area.children].filter((notice) => !notice.classList.contains('notice-held'));
    for (let i = 0; i < passing.length - 4; i += 1) passing[i].remove();
  }
}
