// A plug-in's interface: an opaque frame (sandbox "allow-scripts", so no
// same-origin access, no storage and no requests to us) of
// editor/sandbox/plugin-ui.html, which becomes the package's HTML document.
// Messages go both ways only through the page: from the frame, objects
// holding "pluginMessage" are handed on; to it, `post` wraps the value so.

import { h } from '../view/dom.js';
import { isPlainObject } from '../sandbox/package.js';
import { plainSize } from '../sandbox/sandbox-run.js';

export const FRAME_URL = new URL('../../sandbox/plugin-ui.html', import.meta.url);
const MAX_MESSAGE_CHARS = 64 * 1024;

// Resolves once the frame has its document, to {frame, post(value), remove()}.
export function showPluginFrame({ container, html, width, height, title, onMessage, timeoutMs = 10000 }) {
  const frame = h('iframe', { class: 'plugin-frame', title, sandbox: 'allow-scripts', referrerpolicy: 'no-referrer' });
  frame.setAttribute('sandbox', 'allow-scripts');
  frame.style.width = `${width}px`;
  frame.style.height = `${height}px`;
  let loaded = false;
  let removed = false;
  return new Promise((resolve, reject) => {
    const listen = (event) => {
      if (removed || event.source !== frame.contentWindow) return;
      const data = event.data;
      if (!loaded) {
        if (!isPlainObject(data) || data.type !== 'zorla-ui-ready') return;
        loaded = true;
        clearTimeout(timer);
        frame.contentWindow.postMessage({ type: 'zorla-ui-html', html }, '*');
        resolve(handle);
        return;
      }
      if (!isPlainObject(data) || !Object.hasOwn(data, 'pluginMessage')) return;
      const size = plainSize(data.pluginMessage);
      if (size < 0 || size > MAX_MESSAGE_CHARS) return;
      onMessage(JSON.parse(JSON.stringify(data.pluginMessage)));
    };
    const remove = () => {
      if (removed) return;
      removed = true;
      clearTimeout(timer);
      window.removeEventListener('message', listen);
      frame.remove();
      reject(new Error('The plug-in interface was closed'));
    };
    const handle = {
      frame,
      post(value) {
        if (removed) return false;
        frame.contentWindow?.postMessage({ pluginMessage: value }, '*');
        return true;
      },
      remove,
    };
    const timer = setTimeout(() => {
      reject(new Error('The plug-in interface did not load'));
      remove();
    }, timeoutMs);
    window.addEventListener('message', listen);
    frame.src = FRAME_URL.href;
    container.append(frame);
  });
}
