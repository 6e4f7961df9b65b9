// The spec editor: a spec layer opened over the canvas as rows of blocks,
// one field per block. Return starts a block, "- " makes a bullet, "/"
// opens the block menu (typing filters it, Return picks, Escape closes it).
// Escape leaves the spec and commits what changed as one edit.

import { h } from './dom.js';
import { patchLayers } from '../model/edits.js';
import { filterKinds, kindLabel, rekind, returned, specBlocks, typed } from '../model/block-page.js';

export class SpecEditor {
  #editor;
  #host;
  #onClose;
  #open = null; // {id, blocks, root, rows, menu}

  // `host` is the element the editor sits in; `place(layer)` gives its box there.
  constructor(host, editor, { place, onClose }) {
    this.#host = host;
    this.#editor = editor;
    this.place = place;
    this.#onClose = onClose;
    editor.subscribe((change) => {
      if (!this.#open || !(change.camera || change.page || change.document)) return;
      const layer = editor.page.nodes.find((l) => l.id === this.#open.id);
      if (!layer) this.close({ commit: false });
      else this.#position(layer);
    });
  }

  get openId() { return this.#open?.id ?? null; }

  open(id) {
    this.close();
    const layer = this.#editor.page.nodes.find((l) => l.id === id);
    if (!layer || layer.type !== 'spec') return false;
    const blocks = specBlocks(layer);
    const root = h('div', { class: 'spec-editor', 'data-spec-editor': id, role: 'group', 'aria-label': layer.name ?? 'Spec' });
    this.#open = { id, blocks: blocks.length ? blocks : [{ kind: 'paragraph', text: '', checked: false }], saved: blocks, root, menu: null };
    this.#host.append(root);
    this.#position(layer);
    this.#render(0);
    return true;
  }

  close({ commit = true } = {}) {
    const open = this.#open;
    if (!open) return;
    this.#open = null;
    open.root.remove();
    if (commit && JSON.stringify(open.blocks) !== JSON.stringify(open.saved)) {
      this.#editor.commit(patchLayers(this.#editor.doc, this.#editor.pageId, [open.id], (l) => ({ ...l, spec: { ...l.spec, blocks: open.blocks } })));
    }
    this.#onClose?.();
  }

  #position(layer) {
    const box = this.place(layer);
    Object.assign(this.#open.root.style, { left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, minHeight: `${box.height}px` });
  }

  // Draws the rows again and puts the caret at the end of block `focus`.
  #render(focus) {
    const open = this.#open;
    this.#closeMenu();
    open.root.replaceChildren(...open.blocks.map((block, i) => {
      const field = h('input', { type: 'text', value: block.text, 'aria-label': kindLabel(block.kind), class: 'spec-field' });
      field.addEventListener('input', () => this.#typed(i, field));
      field.addEventListener('keydown', (event) => this.#key(event, i, field));
      return h('div', { class: `spec-row spec-${block.kind}`, 'data-spec-row': '', 'data-kind': block.kind }, [field]);
    }));
    const field = open.root.querySelectorAll('input')[focus];
    field?.focus({ preventScroll: true });
    field?.setSelectionRange(field.value.length, field.value.length);
  }

  #typed(index, field) {
    const open = this.#open;
    const before = open.blocks[index].kind;
    open.blocks = typed(open.blocks, index, field.value);
    if (open.blocks[index].kind !== before) {
      this.#render(index);
      return;
    }
    const slash = field.value.lastIndexOf('/');
    if (slash >= 0 && (slash === 0 || field.value[slash - 1] === ' ')) this.#showMenu(index, field, slash);
    else this.#closeMenu();
  }

  #showMenu(index, field, slash) {
    const open = this.#open;
    const choices = filterKinds(field.value.slice(slash + 1));
    if (!open.menu) {
      open.menu = { element: h('div', { class: 'spec-menu', role: 'listbox', 'aria-label': 'Blocks' }) };
      field.parentElement.append(open.menu.element);
    }
    Object.assign(open.menu, { index, slash, choices });
    open.menu.element.replaceChildren(...choices.map((choice, i) => {
      const option = h('div', { role: 'option', class: 'spec-option', 'aria-selected': String(i === 0), text: choice.label });
      option.addEventListener('mousedown', (event) => {
        event.preventDefault();
        this.#pick(choice.kind, field);
      });
      return option;
    }));
  }

  #closeMenu() {
    this.#open?.menu?.element.remove();
    if (this.#open) this.#open.menu = null;
  }

  #pick(kind, field) {
    const { index, slash } = this.#open.menu;
    const text = field.value.slice(0, slash).trimEnd();
    this.#open.blocks = rekind(this.#open.blocks, index, kind, text);
    this.#render(index);
  }

  #key(event, index, field) {
    const menu = this.#open.menu;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      if (menu) this.#closeMenu();
      else this.close();
    } else if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      if (menu) {
        if (menu.choices.length) this.#pick(menu.choices[0].kind, field);
        return;
      }
      const next = returned(this.#open.blocks, index);
      this.#open.blocks = next.blocks;
      this.#render(next.index);
    }
  }
}
