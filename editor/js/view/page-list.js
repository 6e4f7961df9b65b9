// The pages of the document as tabs.

import { h } from './dom.js';
import { PAGE_ACTIONS, sectionActions } from './section-actions.js';
import { iconButton } from './icons.js';

export class PageList {
  #tabs;
  #editor;
  // What the tabs show: the current page, and each page's id and name.
  #shown = null;

  constructor(tabs, actions, editor, registry) {
    this.#tabs = tabs;
    this.#editor = editor;
    actions.append(iconButton({ label: 'Add page', name: 'plus', className: 'icon-button', onclick: () => registry.run('page') }));
    sectionActions(actions, editor, registry, PAGE_ACTIONS);
    tabs.addEventListener('keydown', (event) => {
      if (event.key === 'ArrowDown' || event.key === 'ArrowRight') registry.run('next-page');
      if (event.key === 'ArrowUp' || event.key === 'ArrowLeft') registry.run('previous-page');
    });
    this.onRename = () => {};
    editor.subscribe((change) => {
      if (change.document || change.page) this.render();
    });
    this.render();
  }

  render() {
    const editor = this.#editor;
    // An edit of a layer leaves the tabs as they are: rebuilt anyway, they
    // would be repainted beside the canvas's change on every edit.
    const shown = JSON.stringify([editor.pageId, editor.doc.pages.map((page) => [page.id, page.name])]);
    if (shown === this.#shown && this.#tabs.childElementCount === editor.doc.pages.length) return;
    this.#shown = shown;
    this.#tabs.replaceChildren(...editor.doc.pages.map((page) => {
      const current = page.id === editor.pageId;
      return h('button', {
        type: 'button', role: 'tab', class: 'page-tab', 'aria-selected': String(current), tabindex: current ? '0' : '-1',
        'data-page-id': page.id, text: page.name || 'Untitled page',
        onclick: () => editor.setPage(page.id),
        ondblclick: () => this.onRename(page.id),
      });
    }));
    if (this.#tabs.contains(document.activeElement)) this.#tabs.querySelector('[aria-selected="true"]')?.focus();
  }
}
