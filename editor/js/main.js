// Wires the page: storage, the desktop bridge and a start of the editor,
// which a page in safe mode can make again in place.

import { boot } from './boot.js';
import { MemoryStorage } from './model/recovery.js';
import { mark } from './marks.js';

// Start-up milestones on the page's clock, read by the cold-start benchmark.
mark('zorla-modules');

function browserStorage() {
  try {
    return window.localStorage ?? new MemoryStorage();
  } catch {
    return new MemoryStorage();
  }
}

const root = document.getElementById('app');
const storage = browserStorage();
let lifetime = null;
const restart = () => {
  lifetime?.abort();
  lifetime = new AbortController();
  return boot({ root, storage, bridge: window.desktop, restart, signal: lifetime.signal });
};
await restart();
