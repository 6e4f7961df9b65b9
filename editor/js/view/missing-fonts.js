// The toolbar's missing-font control: shown while the document uses font
// families the desktop does not have, titled with their names; kept current
// as the document changes and as the installed fonts change. The families
// that come with the editor are never missing.

import { iconButton } from './icons.js';
import { missingFamilies } from '../model/fonts.js';
import { BUNDLED_FONTS } from '../model/web-fonts.js';

export class MissingFonts {
  #editor;
  #installed = null;
  #missing = [];

  constructor(editor, notices) {
    this.#editor = editor;
    this.element = iconButton({
      label: 'Resolve missing fonts', name: 'missing-font', className: 'tool missing-fonts',
      onclick: () => notices.show(`Missing fonts: ${this.#missing.join(', ')}. Text set in them shows in a fallback font until they are installed.`),
    });
    editor.subscribe((change) => { if (change.document) this.update(); });
    this.update();
  }

  setInstalled(families) {
    this.#installed = Array.isArray(families) ? [...families, ...BUNDLED_FONTS.map((font) => font.family)] : null;
    this.update();
  }

  // The installed and bundled families, or null until the desktop listed them.
  get families() {
    return this.#installed;
  }

  update() {
    this.#missing = missingFamilies(this.#editor.doc, this.#installed);
    const title = this.#missing.length ? `Missing fonts: ${this.#missing.join(', ')}` : '';
    // Written only when it changes: an unchanged button is not repainted.
    if (this.element.title !== title) this.element.title = title;
    if (this.element.hidden !== (title === '')) this.element.hidden = title === '';
  }
}
