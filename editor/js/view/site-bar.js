// The bar a site document shows above its canvas: "Preview" opens the site
// as a browser shows it, in a sandboxed frame that receives the page by
// message (editor/sandbox/site-preview.html), and "Export site" opens the
// panel that saves the site as an archive.

import { h } from './dom.js';
import { isSite } from '../model/site.js';

// The panels load when first asked for, not with the page.
const panels = () => import('./site-panels.js');

export class SiteBar {
  #editor;
  #host;
  #saveFile;
  #preview = null;
  #export = null;
  #buttons;

  // `saveFile(name, base64)` saves the site's archive and tells how it ended.
  constructor(editor, host, signal, saveFile = undefined) {
    this.#editor = editor;
    this.#host = host;
    this.#saveFile = saveFile;
    this.#buttons = [
      h('button', { type: 'button', class: 'tool', text: 'Preview', onclick: () => this.openPreview() }),
      h('button', { type: 'button', class: 'tool', text: 'Export site', onclick: () => this.openExport() }),
    ];
    this.element = h('div', { class: 'toolbar-group site-bar', role: 'group', 'aria-label': 'Site' });
    this.#update();
    const stop = editor.subscribe((change) => {
      if (change.document || change.loaded) this.#update();
    });
    signal?.addEventListener('abort', () => {
      stop();
      this.#preview?.close();
      this.#export?.close();
    });
  }

  // Other documents get no site controls at all, not hidden ones.
  #update() {
    const site = isSite(this.#editor.doc);
    if (this.element.hidden === site) this.element.hidden = !site;
    if (site !== (this.element.childElementCount > 0)) this.element.replaceChildren(...(site ? this.#buttons : []));
    this.#preview?.refresh();
  }

  async openPreview() {
    if (this.#preview) return this.#preview.focus();
    const { sitePreview } = await panels();
    this.#preview ??= sitePreview(this.#editor, () => { this.#preview = null; });
    return true;
  }

  async openExport() {
    if (this.#export) return this.#export.focus();
    const { siteExport } = await panels();
    this.#export ??= siteExport(this.#editor, this.#host, () => { this.#export = null; }, this.#saveFile);
    return true;
  }
}
