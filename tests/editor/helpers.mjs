// Shared fixtures of the editor page tests.
import { readFile } from 'node:fs/promises';
import { counterIds } from '../../editor/js/model/ids.js';
import { newDocument } from '../../editor/js/model/document.js';
import { Editor } from '../../editor/js/model/editor.js';
import { concat } from '../../editor/js/export/video/bytes.js';

export function project(overrides = {}) {
  return {
    format: 'tessaron-ui',
    version: 2,
    id: 'project-1',
    name: 'Plan',
    pages: [{ id: 'p1', name: 'One', nodes: [] }],
    ...overrides,
  };
}

export function rect(id, x, y, extra = {}) {
  return { id, type: 'rectangle', name: id, x, y, width: 10, height: 10, fill: '#ff0000', ...extra };
}

// An editor over a document whose first page holds the given layers.
export function editorWith(nodes = [], { dirty = false } = {}) {
  const ids = counterIds(100);
  const doc = newDocument('new', counterIds(1));
  doc.pages[0].nodes = nodes;
  const editor = new Editor(doc, { dirty, ids });
  editor.setViewport(1000, 800);
  return editor;
}

// A ZIP archive of {name: bytes|string} entries; `deflate` lists the names to compress.
export async function makeZip(files, { deflate = [], directory = true } = {}) {
  const enc = new TextEncoder();
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, content] of Object.entries(files)) {
    const raw = typeof content === 'string' ? enc.encode(content) : content;
    let data = raw;
    let method = 0;
    if (deflate.includes(name)) {
      const stream = new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate-raw'));
      data = new Uint8Array(await new Response(stream).arrayBuffer());
      method = 8;
    }
    const nameBytes = enc.encode(name);
    const local = new Uint8Array(30 + nameBytes.length + data.length);
    const lv = new DataView(local.buffer);
    lv.setUint32(0, 0x04034b50, true);
    lv.setUint16(4, 20, true);
    lv.setUint16(8, method, true);
    lv.setUint32(18, data.length, true);
    lv.setUint32(22, raw.length, true);
    lv.setUint16(26, nameBytes.length, true);
    local.set(nameBytes, 30);
    local.set(data, 30 + nameBytes.length);
    const central = new Uint8Array(46 + nameBytes.length);
    const cv = new DataView(central.buffer);
    cv.setUint32(0, 0x02014b50, true);
    cv.setUint16(10, method, true);
    cv.setUint32(20, data.length, true);
    cv.setUint32(24, raw.length, true);
    cv.setUint16(28, nameBytes.length, true);
    cv.setUint32(42, offset, true);
    central.set(nameBytes, 46);
    locals.push(local);
    centrals.push(central);
    offset += local.length;
  }
  const parts = [...locals];
  if (directory) {
    const size = centrals.reduce((n, c) => n + c.length, 0);
    const end = new Uint8Array(22);
    const ev = new DataView(end.buffer);
    ev.setUint32(0, 0x06054b50, true);
    ev.setUint16(8, centrals.length, true);
    ev.setUint16(10, centrals.length, true);
    ev.setUint32(12, size, true);
    ev.setUint32(16, offset, true);
    parts.push(...centrals, end);
  }
  return concat(parts);
}

export { concat };

// The start of a PNG file with the given size (enough for sniffing and sizing).
export function pngHeader(width, height) {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  bytes.set([8, 6, 0, 0, 0], 24);
  return bytes;
}

// The "fig-kiwi" header followed by length-prefixed chunks.
export function kiwi(version, chunkSizes) {
  const parts = [new TextEncoder().encode('fig-kiwi'), new Uint8Array(new Uint32Array([version]).buffer)];
  for (const size of chunkSizes) {
    parts.push(new Uint8Array(new Uint32Array([size]).buffer), new Uint8Array(size));
  }
  return concat(parts);
}

// The bundled fonts read from the editor folder, as the page fetches them.
export function diskFonts(WebFonts, options = {}) {
  return new WebFonts({ read: async (url) => new Uint8Array(await readFile(url)), fontSet: null, ...options });
}

// A page wired to the stand-in desktop the way main.js wires the real one,
// without the screen. `hold` delays the desktop's answers to chosen message
// types. With a `container` (under installDom), a long text opened in place
// of the document puts the loading indicator up there.
export async function connectedPage(bootstrap = { kind: 'new', command: 'new' }, { container = null } = {}) {
  const { installBridge, FakeNative } = await import('../../editor/dev/fake-desktop.js');
  const { Desktop } = await import('../../editor/js/desktop.js');
  const { resolveBootstrap } = await import('../../editor/js/model/bootstrap.js');
  const { RecoveryStore, MemoryStorage } = await import('../../editor/js/model/recovery.js');
  const { Files } = await import('../../editor/js/actions/files.js');
  const { CommandRegistry } = await import('../../editor/js/command-registry.js');
  const { pageCommands } = await import('../../editor/js/actions/page-commands.js');
  const { nativeRequests } = await import('../../editor/js/actions/native-requests.js');
  const { whileOpening } = await import('../../editor/js/view/loading.js');
  const { WebFonts } = await import('../../editor/js/model/web-fonts.js');

  const native = new FakeNative({ bootstrap });
  const held = new Map();
  const post = (message) => {
    const gate = held.get(message.type);
    return gate ? gate.promise.then(() => native.handle(message)) : native.handle(message);
  };
  const window = {};
  native.nonce = installBridge(window, post).nonce;
  native.page = window;
  const notices = [];
  const ui = {
    notify: (text, options = {}) => notices.push({ text, error: options.error === true }),
    renderRaster: async () => ({ base64: 'iVBORw0KGgo=', width: 1, height: 1, type: 'image/png' }),
    setAccent: (value) => { ui.accent = value; },
    opening: (text, name, work) => whileOpening(container, text, name, work),
    recentColours: [],
    addRecentColour: (value) => { ui.recentColours.unshift(value); },
    refreshFonts: async () => {},
    // The SVG review answers with `svgChoice` (null: cancelled).
    reviewed: [],
    svgChoice: null,
    reviewSvgImport: async (text) => { ui.reviewed.push(text); return ui.svgChoice; },
    // A design file's review waits for its reading, then opens it when
    // `openDesigns` is set (else it is cancelled); a failed reading can
    // only be cancelled, as in the real review.
    reviewedDesigns: [],
    openDesigns: false,
    reviewDesignFile: async (kind, name, read) => {
      ui.reviewedDesigns.push([kind, name]);
      const result = await read().catch(() => null);
      return ui.openDesigns ? result : null;
    },
    openVersionHistory: (snapshotId) => { ui.versionHistory = snapshotId; return true; },
    // The page's appearance; `chooseAppearance` changes it as Preferences would.
    theme: 'system',
    appearance: () => ui.theme,
    onAppearanceChange: (listener) => { ui.chooseAppearance = (theme) => { ui.theme = theme; listener(); }; },
    // The view's point is the page's; a PNG's size is its header's.
    pagePoint: (x, y) => ({ x, y }),
    imageSize: async (url) => {
      const { base64ToBytes, pngSize } = await import('../../editor/js/model/base64.js');
      return url.startsWith('data:image/png;base64,') ? pngSize(base64ToBytes(url.slice(22))) : null;
    },
  };
  const desktop = new Desktop(window.desktop);
  const ids = counterIds(1000);
  const recovery = new RecoveryStore(new MemoryStorage());
  const resolved = await resolveBootstrap(await desktop.bootstrap(), { ids, recovery });
  const editor = new Editor(resolved.doc, { dirty: resolved.dirty, placeholder: resolved.placeholder, ids });
  editor.setViewport(1000, 800);
  const files = new Files({ editor, host: desktop, ui, fonts: diskFonts(WebFonts) });
  const registry = new CommandRegistry().registerAll(pageCommands({ editor, host: desktop, files, ui }));
  const answerNative = nativeRequests({ editor, files, ui });
  const connected = await desktop.connect({ editor, registry, files, answerNative, ui });
  return {
    window, native, editor, files, notices, ui, connected,
    // Holds the desktop's answers to one message type until `release` is called.
    hold(type) {
      let release;
      const promise = new Promise((resolve) => { release = resolve; });
      held.set(type, { promise });
      return () => { held.delete(type); release(); };
    },
    settle: () => new Promise((resolve) => setTimeout(resolve, 0)),
  };
}

// A window whose whole page starts (and can start again) under a fresh root,
// as main.js starts it, over the stand-in desktop. Needs installDom first.
export async function bootedWindow(storage, bootstrap = { kind: 'new', command: 'new' }) {
  globalThis.ResizeObserver ??= class { observe() {} disconnect() {} };
  globalThis.requestAnimationFrame ??= (fn) => setTimeout(() => fn(0), 0);
  globalThis.getComputedStyle ??= window.getComputedStyle.bind(window);
  const { installBridge, FakeNative } = await import('../../editor/dev/fake-desktop.js');
  const { boot } = await import('../../editor/js/boot.js');
  const native = new FakeNative({ bootstrap });
  const target = {};
  installBridge(target, (message) => native.handle(message));
  native.page = target;
  const root = document.createElement('div');
  document.body.replaceChildren(root);
  const page = { native, root, target, lifetime: null };
  page.start = () => {
    page.lifetime?.abort();
    page.lifetime = new window.AbortController();
    return boot({ root, storage, bridge: target.desktop, restart: page.start, signal: page.lifetime.signal });
  };
  return page;
}

// {width, height, pixel(x, y)} of a binary PPM (P6), as ImageMagick and poppler write it.
export function readPpm(bytes) {
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 64).toString('latin1'));
  const [width, height] = [Number(header[1]), Number(header[2])];
  const start = header[0].length;
  return { width, height, pixel: (x, y) => [...bytes.subarray(start + (y * width + x) * 3, start + (y * width + x) * 3 + 3)] };
}

// Bytes compressed as a zlib stream (a PDF's FlateDecode).
export async function zlib(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// A PDF file from `objects` ({num: text or {dict, data}}, numbered from 1;
// a stream's dictionary text gets its /Length). `xref`: 'table' (a classic
// table), 'stream' (a cross-reference stream with PNG "Up" rows) or 'none'
// (a startxref pointing nowhere); `root` is the catalog's number and
// `inStream` lists objects kept in an object stream ({num: [stream, index]}),
// which only a cross-reference stream can point at; `trailer` adds entries
// to a table's trailer.
export async function pdfFile(objects, { xref = 'table', root = 1, inStream = {}, trailer = '' } = {}) {
  const enc = new TextEncoder();
  const parts = [enc.encode('%PDF-1.7\n%\xe2\xe3\n')];
  let size = parts[0].length;
  const offsets = {};
  const push = (chunk) => {
    const bytes = typeof chunk === 'string' ? enc.encode(chunk) : chunk;
    parts.push(bytes);
    size += bytes.length;
  };
  for (const [num, body] of Object.entries(objects)) {
    offsets[num] = size;
    if (typeof body === 'string') {
      push(`${num} 0 obj\n${body}\nendobj\n`);
    } else {
      const data = typeof body.data === 'string' ? enc.encode(body.data) : body.data;
      push(`${num} 0 obj\n<< ${body.dict} /Length ${data.length} >>\nstream\n`);
      push(data);
      push('\nendstream\nendobj\n');
    }
  }
  const count = Math.max(...Object.keys(objects).map(Number)) + 1;
  const start = size;
  if (xref === 'table') {
    let table = `xref\n0 ${count}\n0000000000 65535 f \n`;
    for (let i = 1; i < count; i += 1) table += offsets[i] !== undefined ? `${String(offsets[i]).padStart(10, '0')} 00000 n \n` : '0000000000 00000 f \n';
    push(`${table}trailer\n<< /Size ${count} /Root ${root} 0 R ${trailer}>>\nstartxref\n${start}\n%%EOF\n`);
  } else if (xref === 'stream') {
    // Rows of [type, offset (4 bytes), index], each filtered with PNG "Up".
    const rows = [];
    const stream = count;
    let previous = new Uint8Array(6);
    for (let i = 0; i <= stream; i += 1) {
      const row = new Uint8Array(6);
      const at = i === stream ? start : offsets[i];
      const inside = inStream[i];
      if (i === 0 || (at === undefined && inside === undefined)) row.set([0, 0, 0, 0, 0, 0]);
      else if (inside !== undefined) row.set([2, 0, 0, 0, inside[0], inside[1]]);
      else row.set([1, (at >>> 24) & 255, (at >>> 16) & 255, (at >>> 8) & 255, at & 255, 0]);
      rows.push(2, ...row.map((b, k) => (b - previous[k]) & 255));
      previous = row;
    }
    const data = await zlib(Uint8Array.from(rows));
    push(`${stream} 0 obj\n<< /Type /XRef /Size ${stream + 1} /W [1 4 1] /Root ${root} 0 R /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 6 >> /Length ${data.length} >>\nstream\n`);
    push(data);
    push(`\nendstream\nendobj\nstartxref\n${start}\n%%EOF\n`);
  } else {
    push(`trailer\n<< /Size ${count} /Root ${root} 0 R >>\nstartxref\n999999\n%%EOF\n`);
  }
  return concat(parts);
}
