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
    while (this.#area.children.length > 4) this.#area.firstElementChild.remove();
    setTimeout(() => notice.remove(), error ? this.#timeout * 2 : this.#timeout);
    return notice;
  }
}
