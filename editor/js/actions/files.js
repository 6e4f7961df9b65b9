// Saving the project and exporting files, all through the desktop's save
// request: the desktop decides where the bytes go.

import { parseProject, serializeProject } from '../model/document.js';
import { fileBaseName, utf8Length } from '../model/text.js';
import { base64ToBytes, bytesToBase64, textToBase64 } from '../model/base64.js';
import { assetFileNames, assetManifest } from '../model/brand-assets.js';
import { colorSpaceOf } from '../model/shapes.js';
import { pageSvg, scopedNodes, svgDocument } from '../export/svg.js';
import { WebFonts } from '../model/web-fonts.js';

export // The PDF writer loads on the first PDF asked for, not with the page.
// `fonts` hands it the font files: bundled ones and the desktop's installed ones.
async function documentPdf(doc, fonts = {}) {
  return (await import('../export/pdf.js')).documentPdf(doc, { fonts });
}

const PROJECT_MIME = 'application/vnd.zorla.project+json';

// The desktop takes project files shorter than this many UTF-8 bytes.
export const PROJECT_FILE_LIMIT = 50_000_000;

const megabytes = (bytes) => `${(bytes / 1_000_000).toFixed(1)} MB`;

// What the user reads when a project is too large to be saved.
export function tooLargeNotice(fileName, bytes) {
  return `\u201C${fileName}\u201D was not saved: at ${megabytes(bytes)} it is over the ${PROJECT_FILE_LIMIT / 1_000_000} MB `
    + 'a project file can hold. Remove some pictures or use smaller ones, then save again.';
}

// The desktop's refusals come in its generic form, "The operation couldn’t
// be completed. (SENTENCE error CODE.)" or "… completed. SYSTEM TEXT"; a
// notice shows only the sentence or the text.
export function plainMessage(text) {
  const generic = /^The operation couldn\u2019t be completed\. (?:\((.+) error -?\d+\.\)|(.+))$/s.exec(text);
  return generic ? (generic[1] ?? generic[2]) : text;
}

function messageOf(error) {
  return plainMessage(error instanceof Error ? error.message : String(error));
}

export class Files {
  #editor;
  #host;
  #ui;
  #fonts;
  #saving = false;
  // What the desktop said of the file of the save or export under way:
  // {name, saved, notice?}, null until it says.
  #outcome = null;

  constructor({ editor, host, ui, fonts = new WebFonts() }) {
    this.#editor = editor;
    this.#host = host;
    this.#ui = ui;
    this.#fonts = fonts;
  }

  get saving() { return this.#saving; }

  // Where the PDF writer reads font files: the bundle, and the desktop for
  // installed families (those installed after the page opened included).
  #pdfFonts() {
    const host = this.#host;
    return {
      bundled: (font) => this.#fonts.bytes(font),
      installed: typeof host?.fontFiles === 'function' ? (family) => host.fontFiles(family) : null,
    };
  }

  // The desktop's word on how the current save or export ended at its file.
  noteSaved(value) {
    if (!value || typeof value.name !== 'string' || typeof value.saved !== 'boolean') throw new Error('Invalid save outcome');
    this.#outcome = { name: value.name, saved: value.saved, notice: typeof value.notice === 'string' ? value.notice : null };
    return true;
  }

  // The name of the file the last export wrote, once the desktop named it.
  get exportedName() { return this.#outcome?.saved ? this.#outcome.name : null; }

  // Saves a file the page made for the user elsewhere (an animation, an
  // archive) and tells how it ended: {saved, name, notice}, `name` being the
  // file the desktop wrote when it said which.
  async saveFile(name, base64) {
    this.#outcome = null;
    try {
      const saved = (await this.#host.save(name, base64, true, false)) === true;
      return { saved, name: (saved && this.exportedName) || name, notice: saved ? null : this.#outcome?.notice ?? null };
    } catch (error) {
      return { saved: false, name, notice: this.#failureNotice(`“${name}” was not saved`, error) };
    }
  }

  // The notice for a refused save or export: the desktop's sentence about
  // the file when it gave one, else its reason in plain words after `what`.
  #failureNotice(what, error) {
    return this.#outcome?.notice ?? `${what}: ${messageOf(error)}`;
  }

  // Resolves true once the project is written and the window has been told
  // the document is clean; false when nothing was saved.
  async saveProject({ saveAs = false } = {}) {
    const editor = this.#editor;
    if (this.#saving || editor.placeholder) return false;
    this.#saving = true;
    this.#outcome = null;
    const version = editor.version;
    const raw = serializeProject(editor.doc);
    const fileName = `${fileBaseName(editor.doc.name)}.ixa`;
    try {
      // The desktop would refuse it only as an invalid project.
      const bytes = raw.length < PROJECT_FILE_LIMIT / 3 ? raw.length : utf8Length(raw);
      if (bytes >= PROJECT_FILE_LIMIT) {
        this.#ui.notify(tooLargeNotice(fileName, bytes), { error: true });
        return false;
      }
      const saved = await this.#host.save(fileName, raw, false, saveAs);
      if (saved !== true) return false;
      editor.markSaved(version);
      await this.#host.report(editor.documentState());
      return true;
    } catch (error) {
      this.#ui.notify(this.#failureNotice('The project was not saved', error), { error: true });
      return false;
    } finally {
      this.#saving = false;
    }
  }

  // Shows a project text in place of the current document; resolves false
  // when it is not a project.
  loadProjectText(raw) {
    return this.#ui.opening(raw, null, () => {
      const parsed = parseProject(raw, this.#editor.ids);
      if (!parsed.ok) {
        this.#ui.notify(`This project cannot be shown: ${parsed.error}`, { error: true });
        return false;
      }
      this.#editor.load(parsed.doc, { dirty: false });
      return true;
    });
  }

  // A project made here (an import) takes this window when its document
  // has no unsaved edits; otherwise it opens in a window of its own, so
  // nothing unsaved is replaced.
  async openNewProject(doc) {
    if (!this.#editor.dirty) {
      this.#editor.load(doc, { dirty: true });
      return true;
    }
    return (await this.#host.openDocument(serializeProject(doc))) === true;
  }

  // SVG of the layers `ids` of the current page with what hangs under them,
  // or of the whole page when `ids` is null, carrying the bundled fonts it
  // is set in.
  async svgOf(ids = null) {
    const page = this.#editor.page;
    const nodes = ids ? scopedNodes(page, ids) : page.nodes;
    const fontCss = await this.#fonts.faceRules(nodes);
    return ids ? svgDocument(nodes, { fontCss }) : pageSvg(page, { fontCss });
  }

  // {base64, width, height, type} of a PNG or JPEG of the same. The pixels
  // hold the stored colours as they are; a Display P3 project's PNG says so.
  async pictureOf(ids, { format = 'png', scale = 2, maxSide } = {}) {
    const svg = await this.svgOf(ids);
    const picture = await this.#ui.renderRaster(svg.text, svg.width, svg.height, { format, scale, maxSide });
    if (format !== 'png' || colorSpaceOf(this.#editor.doc) !== 'display-p3') return picture;
    const { withDisplayP3 } = await import('../export/icc.js');
    return { ...picture, base64: bytesToBase64(await withDisplayP3(base64ToBytes(picture.base64))) };
  }

  // An export of one layer is named after it, any other after the document.
  exportBaseName(ids = null) {
    const layer = ids?.length === 1 ? this.#editor.page.nodes.find((l) => l.id === ids[0]) : null;
    if (layer) return fileBaseName(layer.name, fileBaseName(layer.type, 'Layer'));
    return fileBaseName(this.#editor.doc.name);
  }

  // {name, mime, base64} of an export of the document.
  async exportData(format) {
    const doc = this.#editor.doc;
    const base = fileBaseName(doc.name);
    switch (format) {
      // The menu's page pictures are drawn at twice the size.
      case 'png':
      case 'svg':
        return this.scopedData(format, null, { scale: 2 });
      case 'pdf':
        return { name: `${base}.pdf`, mime: 'application/pdf', base64: bytesToBase64(await documentPdf(doc, this.#pdfFonts())) };
      case 'project':
        return { name: `${base}.ixa`, mime: PROJECT_MIME, base64: textToBase64(serializeProject(doc)) };
      default:
        throw new Error(`Unknown export format: ${format}`);
    }
  }

  // {name, mime, base64} of what the export dialog makes: the layers `ids`,
  // or the current page when null, at their own size unless `scale` says.
  async scopedData(format, ids = null, { scale = 1 } = {}) {
    const base = this.exportBaseName(ids);
    switch (format) {
      case 'png':
      case 'jpg': {
        const picture = await this.pictureOf(ids, { format, scale });
        return { name: `${base}.${format}`, mime: picture.type, base64: picture.base64 };
      }
      case 'svg':
        return { name: `${base}.svg`, mime: 'image/svg+xml', base64: textToBase64((await this.svgOf(ids)).text) };
      case 'pdf': {
        const doc = this.#editor.doc;
        const page = this.#editor.page;
        const shown = ids ? { id: page.id, name: page.name, nodes: scopedNodes(page, ids) } : page;
        return { name: `${base}.pdf`, mime: 'application/pdf', base64: bytesToBase64(await documentPdf({ ...doc, pages: [shown] }, this.#pdfFonts())) };
      }
      default:
        throw new Error(`Unknown export format: ${format}`);
    }
  }

  // {name, mime, base64} of the document as a PowerPoint deck.
  async deckData() {
    const doc = this.#editor.doc;
    const [{ deckParts, PPTX_MIME }, { buildZip }] = await Promise.all([import('../export/pptx.js'), import('../export/zip-writer.js')]);
    return { name: `${fileBaseName(doc.name)}.pptx`, mime: PPTX_MIME, base64: bytesToBase64(await buildZip(deckParts(doc))) };
  }

  // {name, mime, base64} of a ZIP of the assets ([{page, layer}]) as PNG
  // pictures at their own size, with a manifest naming them.
  async assetsData(assets) {
    if (assets.length === 0) throw new Error('There are no assets to export');
    const doc = this.#editor.doc;
    const names = assetFileNames(assets);
    const pictures = [];
    const listed = [];
    for (const [i, { page, layer }] of assets.entries()) {
      const nodes = scopedNodes(page, [layer.id]);
      const svg = svgDocument(nodes, { fontCss: await this.#fonts.faceRules(nodes) });
      const png = await this.#ui.renderRaster(svg.text, svg.width, svg.height, { format: 'png', scale: 1 });
      pictures.push({ name: names[i], data: base64ToBytes(png.base64) });
      listed.push({ file: names[i], page, layer, width: png.width, height: png.height });
    }
    const { buildZip } = await import('../export/zip-writer.js');
    const zip = await buildZip([{ name: 'manifest.json', data: `${JSON.stringify(assetManifest(doc, listed), null, 2)}\n` }, ...pictures]);
    return { name: `${fileBaseName(doc.name)}-assets.zip`, mime: 'application/zip', base64: bytesToBase64(zip) };
  }

  exportDeck() {
    return this.#saveExport(() => this.deckData());
  }

  // Resolves to the name of the archive written once saved ("" when the
  // desktop did not name it), else null.
  async exportAssets(assets) {
    const saved = await this.#saveExport(() => this.assetsData(assets));
    return saved ? (this.exportedName ?? '') : null;
  }

  exportFile(format) {
    return this.#saveExport(() => this.exportData(format));
  }

  exportScoped(format, ids = null) {
    return this.#saveExport(() => this.scopedData(format, ids));
  }

  // Resolves true once the desktop has saved the file (`exportedName`
  // names it when the desktop said which).
  async #saveExport(make) {
    this.#outcome = null;
    try {
      const file = await make();
      return (await this.#host.save(file.name, file.base64, true, false)) === true;
    } catch (error) {
      this.#ui.notify(this.#failureNotice('The export failed', error), { error: true });
      return false;
    }
  }

  // The answer to a print or share request of the desktop: {name, mime,
  // data}. A plain share is a PDF of the current page, or a PNG at twice the
  // size of the selection when there is one.
  async delivery(kind) {
    const editor = this.#editor;
    const base = fileBaseName(editor.doc.name);
    const pdf = async (doc) => ({ name: base, mime: 'application/pdf', data: bytesToBase64(await documentPdf(doc, this.#pdfFonts())) });
    switch (kind) {
      case 'print':
      case 'share-pdf':
        return pdf(editor.doc);
      case 'share-png':
        return this.#deliveryOf('png');
      case 'share-project':
        return this.#deliveryOf('project');
      case 'share': {
        if (!editor.selection.length) return pdf({ ...editor.doc, pages: [editor.page] });
        const png = await this.pictureOf(editor.selection, { scale: 2 });
        return { name: base, mime: 'image/png', data: png.base64 };
      }
      default:
        throw new Error(`Unknown delivery kind: ${kind}`);
    }
  }

  async #deliveryOf(format) {
    const file = await this.exportData(format);
    return { name: file.name.replace(/\.[^.]+$/, ''), mime: file.mime, data: file.base64 };
  }
}
