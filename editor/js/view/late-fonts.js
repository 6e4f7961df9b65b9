// Fonts installed while the page is open. The engine keeps the fonts it
// started with, so a family that appears later would be drawn in a fallback
// until a relaunch. The desktop hands over such a family's font files (read
// within bounds), and they join the document as font faces while the
// document uses the family and it stays installed. The same files go to
// `exports` (the WebFonts registry), since drawings turned into pictures
// cannot see the page's faces.

import { base64ToBytes } from '../model/base64.js';
import { usedFamilies } from '../model/fonts.js';

export class LateFonts {
  #editor;
  #desktop;
  #fonts;
  #FontFace;
  #exports;
  // Lower-cased families installed when the page first heard; null before.
  #atStart = null;
  // Lower-cased name -> the installed name.
  #installed = new Map();
  // Lower-cased name -> a promise of the faces added for it.
  #loaded = new Map();

  constructor(editor, desktop, { fonts = globalThis.document?.fonts, FontFace = globalThis.FontFace, exports = null } = {}) {
    this.#editor = editor;
    this.#exports = exports;
    this.#desktop = desktop;
    this.#fonts = fonts;
    this.#FontFace = FontFace;
    editor.subscribe((change) => { if (change.document) this.#load(); });
  }

  // The installed families as the desktop lists them now; the first list is
  // what the engine started with.
  setInstalled(families) {
    if (!Array.isArray(families) || !this.#fonts || !this.#FontFace) return Promise.resolve();
    const names = new Map(families.filter((f) => typeof f === 'string').map((f) => [f.toLowerCase(), f]));
    this.#atStart ??= new Set(names.keys());
    this.#installed = names;
    for (const [key, faces] of this.#loaded) {
      if (names.has(key)) continue;
      this.#loaded.delete(key);
      this.#exports?.setLateFaces(key, null);
      faces.then((list) => list.forEach(({ face }) => this.#fonts.delete(face)));
    }
    return this.#load();
  }

  #load() {
    if (this.#atStart === null) return Promise.resolve();
    const work = [];
    for (const used of usedFamilies(this.#editor.doc)) {
      const key = used.toLowerCase();
      if (this.#atStart.has(key) || !this.#installed.has(key) || this.#loaded.has(key)) continue;
      const family = this.#installed.get(key);
      const faces = this.#faces(family);
      this.#loaded.set(key, faces);
      this.#exports?.setLateFaces(family, faces.then((list) => list.map(({ file }) => file)));
      work.push(faces);
    }
    return Promise.all(work);
  }

  // [{face, file: {weight, style, bytes}}] of the files the engine could read.
  async #faces(family) {
    let files;
    try {
      files = await this.#desktop.fontFiles(family);
    } catch {
      return [];
    }
    const faces = [];
    for (const file of Array.isArray(files) ? files : []) {
      // A font face reads only the first face of a collection.
      if (Number(file?.index) > 0) continue;
      try {
        const bytes = base64ToBytes(file.data);
        const described = { weight: String(file.weight), style: file.italic === true ? 'italic' : 'normal' };
        const face = new this.#FontFace(family, bytes, described);
        await face.load();
        this.#fonts.add(face);
        faces.push({ face, file: { ...described, bytes } });
      } catch {
        // A file the engine cannot read leaves that face to the fallback.
      }
    }
    return faces;
  }
}
