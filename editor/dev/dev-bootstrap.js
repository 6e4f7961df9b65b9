// Development only: gives the page a stand-in desktop before the editor
// starts, reads the bootstrap from the address (?kind=new&command=sample,
// ?kind=recovery&documentId=…, ?kind=fig&name=…), and routes Ctrl or Command
// shortcuts from commands.json the way the desktop's menus do.

import { installBridge, FakeNative } from './fake-desktop.js';

const query = new URLSearchParams(location.search);
const bootstrap = { kind: query.get('kind') ?? 'new' };
for (const [key, value] of query) {
  if (key === 'kind') continue;
  bootstrap[key] = value === 'true' ? true : value === 'false' ? false : value;
}

const native = new FakeNative({ bootstrap });
native.nonce = installBridge(window, (message) => native.handle(message)).nonce;
native.page = window;
window.fakeNative = native;

const KEYS = { '←': 'arrowleft', '→': 'arrowright', '↑': 'arrowup', '↓': 'arrowdown', '⌫': 'backspace', '+': '=', '−': '-', '–': '-' };
const EDITING = ['copy', 'cut', 'paste', 'paste-over', 'undo', 'redo', 'select-all'];

function binding(label) {
  const command = label.includes('⌘') || label.includes('⌃');
  if (!command) return null;
  const key = label.replace(/[⌘⌃⌥⇧]/g, '').toLowerCase();
  return { key: KEYS[key] ?? key, alt: label.includes('⌥'), shift: label.includes('⇧') };
}

fetch(new URL('../commands.json', import.meta.url)).then((r) => r.json()).then((rows) => {
  const bindings = rows.map(([id, , , label]) => ({ id, ...binding(label) })).filter((b) => b.key);
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey)) return;
    let key = event.key.toLowerCase();
    if (key === '+') key = '=';
    const found = bindings.find((b) => b.key === key && b.alt === event.altKey && (b.shift === event.shiftKey || key === '='));
    if (!found) return;
    const editable = document.activeElement?.closest('input,textarea,[contenteditable=true]');
    if (editable && EDITING.includes(found.id)) return;
    event.preventDefault();
    native.command(window, found.id);
  }, true);
});
