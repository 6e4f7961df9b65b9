// Find and replace in the document's text layers. Opening it again focuses
// the query and selects it, so typing replaces the last search.

import { h } from './dom.js';
import { findText, replaceText } from '../model/text-search.js';

export class TextSearch {
  #editor;
  #registry;
  #dialog = null;
  #query;
  #replacement;
  #results;

  constructor(editor, registry) {
    this.#editor = editor;
    this.#registry = registry;
    editor.subscribe((change) => {
      if (change.document && this.#dialog) this.#search();
    });
  }

  async open() {
    // The dialog code loads on the first Find.
    if (!this.#dialog) {
      const { openDialog } = await import('./dialogs.js');
      if (!this.#dialog) this.#build(openDialog);
    }
    this.#query.focus();
    this.#query.select();
    return true;
  }

  #build(openDialog) {
    this.#query = h('input', { type: 'search', 'aria-label': 'Find text', placeholder: 'Find text' });
    this.#replacement = h('textarea', { rows: 2, 'aria-label': 'Replace with', placeholder: 'Replace with' });
    this.#results = h('ol', { class: 'search-results', 'aria-label': 'Matches' });
    this.#query.addEventListener('input', () => this.#search());
    this.#query.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') this.#results.querySelector('button')?.click();
    });
    this.#dialog = openDialog({
      title: 'Find',
      className: 'text-search-dialog',
      modal: false,
      body: [
        this.#query,
        this.#replacement,
        h('div', { class: 'button-row' }, [
          h('button', { type: 'button', text: 'Replace all', onclick: () => this.#replaceAll() }),
        ]),
        this.#results,
      ],
      onClose: () => { this.#dialog = null; },
    });
  }

  #search() {
    const matches = findText(this.#editor.doc, this.#query.value);
    const pageName = new Map(this.#editor.doc.pages.map((p) => [p.id, p.name]));
    this.#results.replaceChildren(...matches.slice(0, 100).map((match) => {
      const start = Math.max(0, match.index - 20);
      const excerpt = match.text.slice(start, match.index + this.#query.value.length + 20).replace(/\s+/g, ' ');
      return h('li', {}, [h('button', {
        type: 'button', class: 'search-result', text: `${pageName.get(match.pageId)}: ${excerpt}`,
        onclick: () => {
          this.#editor.setPage(match.pageId);
          this.#editor.select([match.layerId]);
          this.#registry.run('find-selection');
        },
      })]);
    }));
    if (this.#query.value && matches.length === 0) this.#results.replaceChildren(h('li', { class: 'hint', text: 'No matches' }));
  }

  #replaceAll() {
    const editor = this.#editor;
    editor.commit(replaceText(editor.doc, this.#query.value, this.#replacement.value));
  }
}
