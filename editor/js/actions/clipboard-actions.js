// Copy, cut and paste through the desktop clipboard. The desktop lets a
// clipboard request through only right after an explicit Copy, Cut or Paste,
// so each of these makes exactly one clipboard request.

import { addLayers, removeLayers } from '../model/edits.js';
import { copiedContent, layersForPaste, parseClipboard } from '../model/clipboard.js';
import { layersSvg } from '../export/svg.js';
import { base64ToBytes, pngSize, textToBase64 } from '../model/base64.js';
import { createLayer } from '../model/layers.js';
import { isSvgDocument, placeShapes } from '../model/svg-import.js';
import { MAIN_IN_USE, mainInUse, pasteWithComponents } from '../model/components.js';
import { viewCentre } from './editor-commands.js';
import { importDrop } from './dropped-files.js';

function messageOf(error) {
  return error instanceof Error ? error.message : String(error);
}

export const COPIED = 'Selection copied to the Mac clipboard.';
export const COPIED_PNG = 'Selection copied as PNG to the Mac clipboard.';
export const NOTHING_TO_PASTE = 'The Mac clipboard has no supported layers, SVG, image or text.';

// The three representations the desktop clipboard takes for a layer copy.
export function clipboardRepresentations(doc, page, ids) {
  const content = copiedContent(doc, page, ids);
  return content && { nodes: content.nodes, svg: layersSvg(page, ids).text, text: content.text };
}

export function clipboardCommands({ editor, host, files, ui }) {
  const fail = (what, error) => {
    ui.notify(`${what} failed: ${messageOf(error)}`, { error: true });
    return false;
  };
  // The desktop's own reason, as it gave it.
  const refused = (error) => {
    ui.notify(messageOf(error), { error: true });
    return false;
  };

  const copy = async () => {
    const reps = editor.selection.length ? clipboardRepresentations(editor.doc, editor.page, editor.selection) : null;
    if (!reps) return false;
    try {
      if ((await host.clipboardWrite(reps)) !== true) return fail('Copy', 'the clipboard refused the copy');
      ui.notify(COPIED);
      return true;
    } catch (error) {
      return fail('Copy', error);
    }
  };

  const pasteLayers = (layers, ids) => editor.commit(addLayers(editor.doc, editor.pageId, layers), { selection: ids });

  // A PNG is as large as its header says; other images as `size` says.
  const pasteImage = (dataUrl, name, given = null) => {
    let size = given;
    if (dataUrl.startsWith('data:image/png;base64,')) {
      try { size = pngSize(base64ToBytes(dataUrl.slice(22))); } catch { size = null; }
    }
    const centre = viewCentre(editor);
    const layer = createLayer('image', {
      id: editor.ids.layer(), page: editor.page, x: centre.x, y: centre.y, image: dataUrl,
      ...(size ? { width: size.width, height: size.height } : {}),
    });
    if (name) layer.name = name;
    return pasteLayers([layer], [layer.id]);
  };

  // Outside SVG is reviewed first: editable layers, one image, or nothing.
  const pasteSvg = async (text) => {
    const choice = await ui.reviewSvgImport(text);
    if (!choice) return false;
    if (choice.editable && choice.shapes.length) {
      // Named on from the layers of each kind already on the page.
      const scratch = { nodes: [...editor.page.nodes] };
      const layers = placeShapes(choice.shapes, viewCentre(editor)).map(({ type, x, y, ...rest }) => {
        const layer = createLayer(type, { id: editor.ids.layer(), page: scratch, x: x + rest.width / 2, y: y + rest.height / 2, ...rest });
        scratch.nodes.push(layer);
        return layer;
      });
      return pasteLayers(layers, layers.map((l) => l.id));
    }
    return pasteImage(`data:image/svg+xml;base64,${textToBase64(text)}`, 'Pasted SVG', choice.size ?? null);
  };

  const paste = async ({ over }) => {
    let content;
    try {
      content = await host.clipboardRead();
    } catch (error) {
      return refused(error);
    }
    switch (content?.kind) {
      case 'nodes': {
        let parsed;
        try {
          parsed = parseClipboard(content.data);
        } catch (error) {
          return fail('Paste', error);
        }
        // Over the selection: where the copies came from; otherwise a little apart.
        const offset = over ? 0 : 16;
        const { layers, ids } = layersForPaste(parsed, () => editor.ids.layer(), offset, offset);
        return editor.commit(pasteWithComponents(editor.doc, editor.pageId, layers, parsed.dependencies, editor.ids),
          { selection: ids });
      }
      case 'image':
        return typeof content.data === 'string' && content.data.startsWith('data:image/')
          ? pasteImage(content.data, 'Pasted image') : fail('Paste', 'the image is unreadable');
      case 'svg':
        return pasteSvg(String(content.data ?? ''));
      case 'text': {
        const centre = viewCentre(editor);
        const text = String(content.data ?? '');
        if (!text) {
          ui.notify(NOTHING_TO_PASTE);
          return false;
        }
        if (isSvgDocument(text)) return pasteSvg(text);
        // Named by its words, as the layer list shows pasted text.
        const name = [...text.split('\n').find((line) => line.trim())?.trim() ?? ''].slice(0, 64).join('');
        const layer = createLayer('text', { id: editor.ids.layer(), page: editor.page, x: centre.x, y: centre.y, text, ...(name ? { name } : {}) });
        return pasteLayers([layer], [layer.id]);
      }
      case 'files':
        // Several files copied in a file manager: each picture as a layer,
        // as if they were dropped on the middle of the view.
        return (await importDrop({ editor, ui, files }, { files: content.files, at: viewCentre(editor) })) > 0;
      case 'fig':
        ui.notify('Layers copied from a .fig design cannot be pasted here.', { error: true });
        return false;
      default:
        ui.notify(NOTHING_TO_PASTE);
        return false;
    }
  };

  return {
    copy,
    cut: async () => {
      const ids = editor.selection;
      // Refused before the clipboard is touched: a cut that cannot remove
      // its layers must not replace what the clipboard holds.
      if (mainInUse(editor.doc, editor.pageId, ids)) {
        ui.notify(MAIN_IN_USE, { error: true });
        return false;
      }
      if (!(await copy())) return false;
      return editor.commit(removeLayers(editor.doc, editor.pageId, ids));
    },
    paste: () => paste({ over: false }),
    'paste-over': () => paste({ over: true }),
    'copy-as-png': async () => {
      if (!editor.selection.length) return false;
      try {
        const png = await files.pictureOf(editor.selection);
        if ((await host.clipboardWrite({ png: `data:image/png;base64,${png.base64}` })) !== true) {
          return fail('Copy as PNG', 'the clipboard refused the copy');
        }
        ui.notify(COPIED_PNG);
        return true;
      } catch (error) {
        return fail('Copy as PNG', error);
      }
    },
  };
}
