// The prototype share dialog: the page's frames are built into a playable
// archive as soon as it opens, and "Save prototype ZIP" hands it to the
// desktop once it is ready. One dialog at a time.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { buildZip } from '../export/zip-writer.js';
import { prototypeArchiveName, prototypeEntries, prototypeFrames } from '../export/prototype.js';
import { offerArchive } from './archive-offer.js';

// {name, bytes, frames} of the current page's prototype.
export async function prototypeArchive(editor, files) {
  const page = editor.page;
  const frames = prototypeFrames(page);
  const shown = frames.length
    ? await Promise.all(frames.map(async (frame) => ({ name: frame.name || 'Frame', svg: (await files.svgOf([frame.id])).text })))
    : [{ name: page.name || 'Page', svg: (await files.svgOf(null)).text }];
  return { name: prototypeArchiveName(editor.doc), bytes: await buildZip(prototypeEntries(editor.doc.name || 'Prototype', shown)), frames: shown.length };
}

let shown = null;

export function openPrototypeShare({ editor, files, host }) {
  if (shown) {
    shown.element.focus();
    return true;
  }
  const status = h('p', { class: 'hint', role: 'status', text: 'Building the prototype…' });
  const save = h('button', { type: 'button', class: 'primary', text: 'Save prototype ZIP', disabled: true });
  const close = h('button', { type: 'button', text: 'Close prototype export' });
  const dialog = openDialog({
    title: 'Share prototype',
    className: 'prototype-share',
    body: [
      h('p', { text: 'A player for the frames of this page that opens in any browser, without Zorla and offline. Click or use the arrow keys to move between frames.' }),
      status,
      h('div', { class: 'button-row' }, [close, save]),
    ],
    onClose: () => { shown = null; },
  });
  shown = dialog;
  close.addEventListener('click', () => dialog.close());
  offerArchive({
    save, status, host, saveFile: (name, base64) => files.saveFile(name, base64), what: 'prototype',
    build: () => prototypeArchive(editor, files),
    ready: (built) => `${built.frames} ${built.frames === 1 ? 'frame' : 'frames'} ready to save as ${built.name}.`,
  });
  return true;
}
