// The colour picker of the selected layers' paint, opened from a paint's
// chip in the properties: a hex field, the recent colours, sampling from the
// canvas or (through the desktop) the screen, and shared colour styles. It
// also edits one style's colour for every layer linked to it. Each change is
// one commit, so one Undo takes it back.

import { h } from './dom.js';
import {
  applyPaintStyle, createPaintStyle, paintStyles, setPaint, setStyleColor, styleName,
} from '../model/color-styles.js';
import { colorSpaceOf, fillColor, swatchColor } from '../model/shapes.js';
import { rgbHex, typedHex } from '../model/color.js';

export const SCREEN_GUIDANCE = 'To pick a color anywhere on the screen, choose Edit › Sample Screen Color.';
const CANVAS_GUIDANCE = 'Click a layer on the canvas to take its color.';

export class ColorPicker {
  #editor;
  #recent;
  #element = null;
  // {pageId, ids, key, label} while a paint is picked; {styleId} while a style is edited.
  #target = null;
  #tab = 'custom';
  #naming = false;
  #note = '';
  #stopSampling = null;

  // `recent()` lists the recent colours, newest first.
  constructor(editor, { recent = () => [] } = {}) {
    this.#editor = editor;
    this.#recent = recent;
    editor.subscribe((change) => {
      if (!this.#element) return;
      const target = this.#target;
      const moved = change.loaded || (target.ids && (editor.pageId !== target.pageId || !sameIds(editor.selection, target.ids)));
      if (moved || (target.styleId && !this.#style())) this.close();
      else if (change.document && !this.#element.contains(document.activeElement)) this.#render();
    });
  }

  get open() { return this.#element !== null; }

  // Picks the paint `key` of the selected layers; `label` names it ("Fill 1").
  openFor(key, label) {
    const editor = this.#editor;
    if (!editor.selection.length) return;
    this.#show({ pageId: editor.pageId, ids: [...editor.selection], key, label });
  }

  editStyle(styleId) {
    if (paintStyles(this.#editor.doc).some((s) => s.id === styleId)) this.#show({ styleId });
  }

  close() {
    this.#stopSampling?.();
    this.#element?.remove();
    this.#element = null;
    this.#target = null;
  }

  // A colour sampled on the screen: the target's paint or the edited style
  // takes it. A Display P3 project keeps the sample's P3 coordinates.
  takeSample({ srgb, p3 }) {
    if (!this.#element) return false;
    const wide = colorSpaceOf(this.#editor.doc) === 'display-p3';
    this.#apply(wide && p3 ? p3 : srgb);
    return true;
  }

  #show(target) {
    this.close();
    this.#target = target;
    this.#tab = 'custom';
    this.#naming = false;
    this.#note = '';
    this.#element = h('section', { class: 'color-picker', 'aria-label': 'Color picker' });
    document.body.append(this.#element);
    this.#render();
  }

  #style() {
    return paintStyles(this.#editor.doc).find((s) => s.id === this.#target?.styleId) ?? null;
  }

  #layers() {
    const { ids } = this.#target;
    return this.#editor.page.nodes.filter((layer) => ids.includes(layer.id));
  }

  #current() {
    if (this.#target.styleId) return this.#style()?.color ?? '#000000';
    const layer = this.#layers()[0];
    const value = layer ? (this.#target.key === 'fill' ? fillColor(layer) : layer[this.#target.key]) : null;
    return rgbHex(value) ?? typedHex(value) ?? '#000000';
  }

  #apply(color) {
    const editor = this.#editor;
    const target = this.#target;
    if (target.styleId) editor.commit(setStyleColor(editor.doc, target.styleId, color));
    else editor.commit(setPaint(editor.doc, target.pageId, target.ids, target.key, color));
    this.#render();
  }

  #render() {
    const element = this.#element;
    if (!element) return;
    const style = this.#target.styleId ? this.#style() : null;
    const title = style ? `Style ${style.name}` : this.#target.label;
    const head = h('div', { class: 'color-picker-head' }, [
      h('span', { class: 'paint-color-chip', style: `background: ${swatchColor(this.#editor.doc, this.#current())}` }),
      h('h3', { text: title }),
      h('button', { type: 'button', class: 'tool', 'aria-label': 'Close the color picker', text: '×', onclick: () => this.close() }),
    ]);
    element.replaceChildren(head, ...(style ? this.#styleEditor(style) : this.#paintPanel()));
    if (this.#naming) {
      const name = element.querySelector('[aria-label="Style name"]');
      name?.focus();
      name?.select();
    }
  }

  // The edited style's hex field: Return gives the style and its layers the colour.
  #styleEditor(style) {
    const field = h('input', { type: 'text', 'aria-label': `Style ${style.name} hex`, value: style.color, spellcheck: false });
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      const hex = typedHex(field.value);
      if (hex) this.#apply(hex);
      else field.setAttribute('aria-invalid', 'true');
    });
    return [h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Hex (Return applies to every linked layer)' }), field])];
  }

  #paintPanel() {
    const tab = (id, text) => h('button', {
      type: 'button', role: 'tab', text, 'aria-selected': String(this.#tab === id),
      onclick: () => { this.#tab = id; this.#naming = false; this.#render(); },
    });
    const tabs = h('div', { role: 'tablist', class: 'button-row', 'aria-label': 'Color sources' }, [tab('custom', 'Custom'), tab('styles', 'Styles')]);
    return [tabs, ...(this.#tab === 'styles' ? this.#stylesTab() : this.#customTab())];
  }

  #stylesTab() {
    const styles = paintStyles(this.#editor.doc);
    if (!styles.length) return [h('p', { class: 'hint', text: 'No color styles yet. Save one from Custom.' })];
    const editor = this.#editor;
    return [h('div', { class: 'color-styles', role: 'group', 'aria-label': 'Color styles' }, styles.map((style) => h('button', {
      type: 'button', class: 'color-style', 'aria-label': `Apply style ${style.name}`, onclick: () => {
        const { pageId, ids } = this.#target;
        editor.commit(applyPaintStyle(editor.doc, pageId, ids, style.id));
      },
    }, [h('span', { class: 'paint-color-chip', style: `background: ${swatchColor(editor.doc, style.color)}` }), style.name])))];
  }

  #customTab() {
    const hex = h('input', { type: 'text', 'aria-label': 'Hex', value: this.#current(), spellcheck: false });
    hex.addEventListener('change', () => {
      const value = typedHex(hex.value);
      if (value) this.#apply(value);
      else hex.setAttribute('aria-invalid', 'true');
    });
    const recent = this.#recent().filter((c) => typedHex(c));
    const parts = [
      h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Hex' }), hex]),
      h('div', { class: 'recent-colours', role: 'group', 'aria-label': 'Recent colors' }, recent.length
        ? recent.map((c) => h('button', { type: 'button', class: 'paint-color-chip', 'aria-label': `Recent color ${c}`, title: c, style: `background: ${c}`, onclick: () => this.#apply(c) }))
        : h('span', { class: 'hint', text: 'No recent colors' })),
      h('button', { type: 'button', text: 'Save as color style', onclick: () => { this.#naming = true; this.#render(); } }),
    ];
    if (this.#naming) parts.push(this.#nameForm());
    parts.push(h('div', { class: 'button-row' }, [
      h('button', { type: 'button', text: 'Sample canvas color', onclick: () => this.#sampleCanvas() }),
      h('button', { type: 'button', text: 'Sample screen color', onclick: () => { this.#note = SCREEN_GUIDANCE; this.#render(); } }),
    ]));
    if (this.#note) parts.push(h('p', { class: 'hint color-picker-note', text: this.#note }));
    return parts;
  }

  #nameForm() {
    const count = paintStyles(this.#editor.doc).length + 1;
    const name = h('input', { type: 'text', 'aria-label': 'Style name', value: `Color ${count}` });
    const create = () => {
      const label = styleName(name.value);
      if (!label) return;
      const editor = this.#editor;
      const { pageId, ids } = this.#target;
      const taken = new Set(paintStyles(editor.doc).map((s) => s.id));
      let id;
      do id = editor.ids.layer().replace(/^layer-/, 'style-'); while (taken.has(id));
      this.#naming = false;
      this.#tab = 'styles';
      editor.commit(createPaintStyle(editor.doc, pageId, ids, { id, name: label, color: this.#current() }));
      this.#render();
    };
    name.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        create();
      }
    });
    return h('div', { class: 'style-name-form' }, [
      h('label', { class: 'field' }, [h('span', { class: 'field-label', text: 'Style name' }), name]),
      h('button', { type: 'button', text: 'Create style', onclick: create }),
    ]);
  }

  // The next press on a drawn layer gives its fill instead of selecting it.
  #sampleCanvas() {
    this.#stopSampling?.();
    const take = (event) => {
      stop();
      const node = event.target instanceof Element ? event.target.closest('#zorla-design-canvas [data-node-id]') : null;
      const layer = node ? this.#editor.page.nodes.find((l) => l.id === node.getAttribute('data-node-id')) : null;
      const colour = layer ? typedHex(fillColor(layer)) : null;
      if (!colour || !this.#element) {
        // A press in the picker itself must reach its control.
        if (this.#element && !this.#element.contains(event.target)) {
          this.#note = '';
          this.#render();
        }
        return;
      }
      this.#note = '';
      event.preventDefault();
      event.stopPropagation();
      this.#apply(colour);
    };
    const stop = () => {
      document.removeEventListener('pointerdown', take, true);
      this.#stopSampling = null;
    };
    document.addEventListener('pointerdown', take, true);
    this.#stopSampling = stop;
    this.#note = CANVAS_GUIDANCE;
    this.#render();
  }
}

function sameIds(a, b) {
  return a.length === b.length && a.every((id) => b.includes(id));
}
