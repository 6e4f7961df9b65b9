// Development only: opens the page with the stand-in desktop in headless
// Chromium and walks it through what the desktop's self-tests ask of it,
// printing each step and saving screenshots. Run from the editor folder:
//   python3 -m http.server 8765 --bind 127.0.0.1 &
//   node --experimental-websocket dev/drive-chromium.mjs http://127.0.0.1:8765 /tmp/shots
// Needs the Debian chromium package.

import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const base = process.argv[2] ?? 'http://127.0.0.1:8765';
const shots = process.argv[3] ?? join(tmpdir(), 'zorla-editor-shots');
mkdirSync(shots, { recursive: true });
const profile = mkdtempSync(join(tmpdir(), 'zorla-editor-chromium-'));

const browser = spawn('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--no-first-run', `--user-data-dir=${profile}`, '--remote-debugging-port=0', '--window-size=1480,940', 'about:blank'],
{ stdio: ['ignore', 'ignore', 'pipe'] });
const endpoint = await new Promise((resolve, reject) => {
  let text = '';
  browser.stderr.on('data', (chunk) => {
    text += chunk;
    const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
    if (match) resolve(match[1]);
  });
  browser.on('exit', () => reject(new Error(`chromium exited: ${text}`)));
});
const port = new URL(endpoint).port;
const pageTarget = (await (await fetch(`http://127.0.0.1:${port}/json/list`)).json()).find((t) => t.type === 'page');
const socket = new WebSocket(pageTarget.webSocketDebuggerUrl);
await new Promise((resolve) => socket.addEventListener('open', resolve));
let next = 1;
const pending = new Map();
const events = [];
socket.addEventListener('message', (event) => {
  const message = JSON.parse(event.data);
  if (message.id && pending.has(message.id)) {
    pending.get(message.id)(message);
    pending.delete(message.id);
  } else if (message.method) {
    events.push(message);
  }
});
const send = (method, params = {}) => new Promise((resolve, reject) => {
  const id = next++;
  pending.set(id, (m) => (m.error ? reject(new Error(`${method}: ${m.error.message}`)) : resolve(m.result)));
  socket.send(JSON.stringify({ id, method, params }));
});
const js = async (body) => {
  const result = await send('Runtime.evaluate', { expression: `(async () => { ${body} })()`, awaitPromise: true, returnByValue: true });
  if (result.exceptionDetails) throw new Error(result.exceptionDetails.exception?.description ?? result.exceptionDetails.text);
  return result.result.value;
};
const until = async (body, label, ms = 5000) => {
  const end = Date.now() + ms;
  for (;;) {
    const value = await js(body).catch(() => false);
    if (value) return value;
    if (Date.now() > end) throw new Error(`Timed out: ${label}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};
const open = async (query) => {
  await send('Page.navigate', { url: `${base}/dev/index.html${query}` });
  await until('return window.fakeNative?.ready === true', 'page ready');
};
const shot = async (name) => {
  const { data } = await send('Page.captureScreenshot', { format: 'png' });
  writeFileSync(join(shots, `${name}.png`), Buffer.from(data, 'base64'));
};
const key = async (keyName, code, modifiers, text) => {
  await send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', key: keyName, code, modifiers, text, windowsVirtualKeyCode: code === 'KeyC' ? 67 : code === 'KeyV' ? 86 : 0 });
  await send('Input.dispatchKeyEvent', { type: 'keyUp', key: keyName, code, modifiers });
};
let failures = 0;
const step = async (label, fn) => {
  try {
    const value = await fn();
    console.log(`ok   ${label}${value !== undefined && value !== true ? `: ${JSON.stringify(value)}` : ''}`);
  } catch (error) {
    failures += 1;
    console.log(`FAIL ${label}: ${error.message}`);
  }
};
const check = (condition, text) => { if (!condition) throw new Error(text); return true; };

await send('Page.enable');
await send('Runtime.enable');

await open('?kind=new&command=sample');
await step('canvas mounts with a camera transform', () => js("return document.querySelector('svg.canvas > g[transform]')?.getAttribute('transform')"));
await step('zoom-in, previous and next viewport keep the document clean', async () => {
  const initial = await js("return document.querySelector('svg.canvas > g[transform]').getAttribute('transform')");
  await js("window.__studioCommand('zoom-in'); return true");
  const zoomed = await until(`const t=document.querySelector('svg.canvas > g[transform]').getAttribute('transform'); return t!==${JSON.stringify(initial)}&&t`, 'zoom');
  await js("window.__studioCommand('previous-viewport'); return true");
  await until(`return document.querySelector('svg.canvas > g[transform]').getAttribute('transform')===${JSON.stringify(initial)}`, 'back');
  await js("window.__studioCommand('next-viewport'); return true");
  await until(`return document.querySelector('svg.canvas > g[transform]').getAttribute('transform')===${JSON.stringify(zoomed)}`, 'forward');
  check((await js('return window.fakeNative.state.dirty')) === false, 'dirty after camera moves');
  return zoomed;
});
await step('Find opens focused, refocuses and selects its query, and closes with Escape', async () => {
  await js("window.__studioCommand('text-find'); return true");
  await until("const i=document.querySelector('.text-search-dialog input[type=search]'); return i && document.activeElement===i", 'query focus');
  await js("const query=document.querySelector('.text-search-dialog input[type=search]');query.value='native query';query.dispatchEvent(new Event('input',{bubbles:true}));document.querySelector('.text-search-dialog textarea').focus();return true;");
  await js("window.__studioCommand('text-find'); return true");
  await until("const i=document.querySelector('.text-search-dialog input[type=search]'); return i && document.activeElement===i", 'query refocus');
  await shot('find-dialog');
  await js("const input=document.querySelector('.text-search-dialog input[type=search]');if(input.selectionStart!==0||input.selectionEnd!==input.value.length)throw Error('Find query not selected');input.dispatchEvent(new KeyboardEvent('keydown',{key:'Escape',bubbles:true}));return true");
  await until("return !document.querySelector('.text-search-dialog')", 'dialog closed');
  check((await js('return window.fakeNative.state.dirty')) === false, 'dirty after Find');
});
await step('DOM conventions: dialog, layer rows, node ids, buttons', async () => {
  await js("window.__studioCommand('about'); return true");
  const dialog = await js("const d=document.querySelector('[role=dialog]'); return d && !!d.querySelector('[aria-label=\"Close dialog\"]')");
  check(dialog, 'dialog without Close dialog');
  await js("document.querySelector('[role=dialog] [aria-label=\"Close dialog\"]').click(); return true");
  check(await js("return !document.querySelector('[role=dialog]')"), 'dialog not removed');
  const rows = await js("return [...document.querySelectorAll('[data-layer-id]')].map(r=>r.dataset.layerId)");
  const nodes = await js("return [...document.querySelectorAll('#zorla-design-canvas [data-node-id]')].map(n=>n.dataset.nodeId)");
  check(rows.length === 4 && rows.every((id) => nodes.includes(id)), 'rows and canvas nodes differ');
  return { rows: rows.length, buttons: await js("return document.querySelectorAll('button').length") };
});
await step('the page command edits, save writes and reports clean', async () => {
  const saved = await js("window.__studioCommand('page');await new Promise(r=>setTimeout(r,80));if(!await window.__studioSave())throw Error('Save did not complete');return await window.__studioState();");
  check(saved.dirty === false, 'dirty after save');
  return await js('return [...window.fakeNative.files.keys()]');
});
await step('PNG export is drawn by the browser', async () => {
  check(await js("return await window.__studioCommand('export-png')"), 'export failed');
  const head = await js("const f=window.fakeNative.files.get('Sample design.png'); return atob(f.data).slice(1,4)");
  check(head === 'PNG', `not a PNG: ${head}`);
  return head;
});
await step('a trusted Ctrl+C copies through the desktop clipboard; Ctrl+V pastes', async () => {
  await js("window.__studioCommand('previous-page'); document.querySelector('#zorla-design-canvas').focus(); window.__studioCommand('select-all'); return true");
  await key('c', 'KeyC', 2);
  await until("return window.fakeNative.clipboard.kind==='nodes'", 'clipboard written');
  const before = await js("return document.querySelectorAll('[data-layer-id]').length");
  await key('v', 'KeyV', 2);
  await until(`return document.querySelectorAll('[data-layer-id]').length>${before}`, 'pasted');
  await shot('after-paste');
  return await js("return document.querySelectorAll('[data-layer-id]').length");
});
const docId = await js('return window.fakeNative.state.id');
await step('a reload with the recovery bootstrap shows the same document with its edits', async () => {
  await js("window.__studioCommand('page'); return true");
  await new Promise((r) => setTimeout(r, 100));
  await js('window.__beforeRendererExit = true; return true');
  await open(`?kind=recovery&documentId=${encodeURIComponent(docId)}&dirty=true`);
  const state = await js('return window.__studioState()');
  check(state.id === docId && state.dirty === true, `state ${JSON.stringify(state)}`);
  check(await js("for(let i=0;i<100&&!document.querySelector('[data-canvas]');i++)await new Promise(r=>setTimeout(r,50));return window.__beforeRendererExit===undefined&&!!document.querySelector('[data-canvas]');"), 'fresh page did not draw');
  return { pages: await js("return document.querySelectorAll('[role=tab]').length") };
});
await step('a new whiteboard is named for its kind', async () => {
  await open('?kind=new&command=new-whiteboard');
  return js('return window.fakeNative.state.name');
});
await step('an imported .fig starts dirty', async () => {
  await open(`?kind=fig&name=Synthetic&data=${encodeURIComponent(Buffer.from('fig-kiwi\u0005\u0000\u0000\u0000\u0002\u0000\u0000\u0000ab').toString('base64'))}`);
  const state = await js('return window.fakeNative.state');
  check(state.dirty === true && state.name === 'Synthetic', JSON.stringify(state));
  await shot('fig-import');
});
await step('tools, inspector and the dark theme', async () => {
  await open('?kind=new&command=new');
  for (const id of ['insert-frame', 'insert-rectangle', 'insert-ellipse', 'insert-text', 'grid', 'rulers', 'frame-names', 'theme']) {
    await js(`return window.__studioCommand(${JSON.stringify(id)})`);
  }
  await js("const f=document.querySelector('[aria-label=\"X\"]'); f.value='40'; f.dispatchEvent(new Event('input',{bubbles:true})); return true");
  await shot('tools-dark');
  return js('return window.fakeNative.state.menu');
});
await step('the shortcuts, export and preferences dialogs', async () => {
  await js("await window.__studioCommand('shortcuts'); return true");
  const entries = await until("return document.querySelectorAll('.shortcuts-dialog dt').length", 'shortcut list');
  await shot('shortcuts');
  await js("document.querySelector('.shortcuts-dialog [aria-label=\"Close dialog\"]').click(); window.__studioCommand('preferences'); return true");
  await js("const box=document.querySelector('[aria-label=\"Outline mode\"]'); box.checked=true; box.dispatchEvent(new Event('input',{bubbles:true})); return true");
  check((await js('return window.fakeNative.state.menu.checked')).includes('outlines'), 'outline preference not reported');
  await shot('preferences');
  await js("document.querySelector('[role=dialog] [aria-label=\"Close dialog\"]').click(); window.__studioCommand('export'); return true");
  await js("document.querySelector('[aria-label=\"Export as SVG\"]').click(); return true");
  await until("return window.fakeNative.files.has('Untitled.svg')", 'svg export');
  return { entries };
});

console.log(`${failures === 0 ? 'all steps passed' : `${failures} step(s) failed`}; screenshots in ${shots}`);
socket.close();
// Closing through the browser endpoint lets Chromium's helper processes finish writing the profile.
const control = new WebSocket(endpoint);
await new Promise((resolve) => control.addEventListener('open', resolve));
control.send(JSON.stringify({ id: 1, method: 'Browser.close' }));
await new Promise((resolve) => browser.on('exit', resolve));
for (let attempt = 0; ; attempt += 1) {
  try {
    rmSync(profile, { recursive: true, force: true });
    break;
  } catch (error) {
    if (attempt >= 20) throw error;
    await new Promise((r) => setTimeout(r, 250));
  }
}
process.exit(failures === 0 ? 0 : 1);
