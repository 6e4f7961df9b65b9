// The Assets tab: the frames at the top of the current page, which are what
// a brand exports, and "Export assets", which asks which of them to export.
// The list is drawn while the tab shows, once per frame at most.

import { h } from './dom.js';
import { isAsset } from '../model/brand-assets.js';

export class AssetsPanel {
  #panel;
  #editor;
  #list;
  #exportButton;
  #shownNodes = null;
  #queued = false;

  constructor(panel, editor, { exportAssets }) {
    this.#panel = panel;
    this.#editor = editor;
    this.#list = h('ul', { class: 'asset-list', 'aria-label': 'Assets of this page' });
    this.#exportButton = h('button', { type: 'button', text: 'Export assets', onclick: () => exportAssets() });
    panel.replaceChildren(
      h('div', { class: 'section-head' }, [h('h2', { text: 'Assets' }), this.#exportButton]),
      this.#list,
    );
    editor.subscribe((change) => {
      if ((change.document || change.page) && !panel.hidden) this.#renderSoon();
    });
  }

  #renderSoon() {
    if (this.#queued) return;
    this.#queued = true;
    (globalThis.requestAnimationFrame ?? setTimeout)(() => {
      this.#queued = false;
      this.render();
    });
  }

  // Lists are never changed in place, so an unchanged list needs no drawing.
  render() {
    const nodes = this.#editor.page.nodes;
    if (nodes === this.#shownNodes) return;
    this.#shownNodes = nodes;
    const assets = nodes.filter(isAsset);
    this.#list.replaceChildren(...(assets.length ? assets.map((layer) => h('li', { class: 'asset-row', 'data-asset-id': layer.id }, [
      h('span', { class: 'asset-name', text: layer.name || 'Frame' }),
      h('span', { class: 'asset-size', text: `${Math.round(layer.width)} × ${Math.round(layer.height)}` }),
    ])) : [h('li', { class: 'hint', text: 'Frames at the top of the page are the assets.' })]));
  }
}
