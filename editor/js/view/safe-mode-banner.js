// The notice over a page started in safe mode, with the way back.

import { h } from './dom.js';

export const SAFE_MODE_TEXT = 'This document did not finish starting twice in a row, so the editor opened in safe mode. The document and its recovery copy are unchanged.';

export function safeModeBanner(root, restart) {
  const banner = h('div', { class: 'safe-mode-banner', role: 'alert' }, [
    h('span', { class: 'safe-mode-text', text: SAFE_MODE_TEXT }),
    h('button', { type: 'button', class: 'safe-mode-restart', text: 'Restart normally', onclick: () => restart() }),
  ]);
  root.prepend(banner);
  return banner;
}
