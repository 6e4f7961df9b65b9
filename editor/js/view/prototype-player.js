// Plays the page's prototype in the window: its frames one at a time, as the
// shared player shows them, moved by the buttons or the arrow keys. A page
// without frames plays as one picture of the whole page. One player at a time.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { iconButton } from './icons.js';
import { prototypeFrames } from '../export/prototype.js';

let shown = null;

const svgUrl = (text) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(text)}`;

export async function openPrototypePlayer({ editor, files }) {
  if (shown) {
    shown.element.focus();
    return true;
  }
  const page = editor.page;
  const frames = prototypeFrames(page);
  const slides = frames.length
    ? await Promise.all(frames.map(async (frame) => ({ name: frame.name || 'Frame', svg: (await files.svgOf([frame.id])).text })))
    : [{ name: page.name || 'Page', svg: (await files.svgOf(null)).text }];
  const picture = h('img', { class: 'prototype-player-frame' });
  const counter = h('p', { class: 'prototype-player-counter', role: 'status' });
  let current = 0;
  const show = (index) => {
    current = (index % slides.length + slides.length) % slides.length;
    picture.src = svgUrl(slides[current].svg);
    picture.alt = slides[current].name;
    counter.textContent = `${slides[current].name}: ${current + 1} of ${slides.length}`;
  };
  const dialog = openDialog({
    title: 'Prototype player',
    className: 'prototype-player',
    body: [
      picture,
      h('div', { class: 'button-row' }, [
        iconButton({ label: 'Previous frame', name: 'previous', className: 'tool', onclick: () => show(current - 1) }),
        counter,
        iconButton({ label: 'Next frame', name: 'next', className: 'tool', onclick: () => show(current + 1) }),
      ]),
    ],
    onClose: () => { shown = null; },
  });
  dialog.element.addEventListener('keydown', (event) => {
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    show(current + step);
  });
  shown = dialog;
  show(0);
  return true;
}
