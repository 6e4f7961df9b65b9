// A playable prototype: index.html holding every top-level frame of the
// page as an inline SVG, one shown at a time, and player.js, a classic
// script (module scripts do not run from file://) that moves between them
// on clicks and arrow keys. Nothing in it loads from the network.

import { layerTree } from '../model/geometry.js';
import { fileBaseName } from '../model/text.js';
import { escapeXml } from './svg.js';

// The frames a prototype plays, in page order: the page's top-level frames,
// or the whole page when it has none.
export function prototypeFrames(page) {
  return layerTree(page.nodes ?? []).map((item) => item.layer)
    .filter((layer) => layer.type === 'frame' && layer.visible !== false);
}

// Runs in the exported page, on its own: written for old and new engines.
function player() {
  'use strict';
  var frames = Array.prototype.slice.call(document.querySelectorAll('.prototype-frame'));
  var counter = document.querySelector('.prototype-counter');
  var current = 0;
  function show(index) {
    if (!frames.length) return;
    current = (index % frames.length + frames.length) % frames.length;
    frames.forEach(function (frame, i) { frame.hidden = i !== current; });
    if (counter) counter.textContent = (current + 1) + ' / ' + frames.length;
  }
  frames.forEach(function (frame) {
    frame.addEventListener('click', function (event) { show(current + (event.shiftKey ? -1 : 1)); });
  });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowRight' || event.key === ' ') show(current + 1);
    else if (event.key === 'ArrowLeft') show(current - 1);
  });
  show(0);
}

export const PLAYER_SOURCE = `(${player.toString()})();\n`;

const STYLE = [
  'html,body{margin:0;height:100%}',
  'body{background:#2b303b;color:#f1f3f5;font-family:sans-serif;display:flex;flex-direction:column;align-items:center;justify-content:center}',
  '.prototype-frame{cursor:pointer}',
  '.prototype-frame[hidden]{display:none}',
  '.prototype-frame svg{display:block;max-width:96vw;max-height:88vh;width:auto;height:auto;background:#ffffff}',
  '.prototype-counter{margin:12px;font-size:13px}',
].join('');

// `frames` are [{name, svg}] with the SVG text of each frame.
export function prototypeHtml(name, frames) {
  const title = escapeXml(name);
  const sections = frames.map((frame, i) =>
    `<section class="prototype-frame" aria-label="${escapeXml(frame.name)}"${i > 0 ? ' hidden' : ''}>${frame.svg}</section>`);
  return `<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<meta name="viewport" content="width=device-width, initial-scale=1">\n<title>${title}</title>\n<style>${STYLE}</style>\n</head>\n<body>\n<main class="prototype" aria-label="${title}">${sections.join('')}</main>\n<p class="prototype-counter" aria-live="polite"></p>\n<script src="player.js"></script>\n</body>\n</html>\n`;
}

export function prototypeEntries(name, frames) {
  return [{ name: 'index.html', data: prototypeHtml(name, frames) }, { name: 'player.js', data: PLAYER_SOURCE }];
}

export function prototypeArchiveName(doc) {
  return `${fileBaseName(doc.name)}-prototype.zip`;
}
