// The project document: creation, reading a project text and writing it back.
// A document is the project object itself (format, version, id, name,
// workspace, pages), treated as immutable: edits return new objects.

import { cleanText, fileBaseName, utf8Length } from './text.js';
import { perRun } from './layer-runs.js';

export const PROJECT_FORMAT = 'tessaron-ui';
export const PROJECT_VERSION = 2;
export const INVALID_PROJECT = 'Invalid Tessaron project';
const MAX_PROJECT_CHARS = 50_000_000;

const STARTERS = {
  new: { workspace: 'design', name: 'Untitled', page: 'Page 1' },
  'new-whiteboard': { workspace: 'whiteboard', name: 'Untitled whiteboard', page: 'Board', background: '#f4f1ea' },
  'new-slides': { workspace: 'slides', name: 'Untitled slides', page: 'Slides' },
  sample: { workspace: 'design', name: 'Sample design', page: 'Page 1' },
};

// The names new documents start with stand for "no name yet".
const UNNAMED = new Set(['new', 'new-whiteboard', 'new-slides'].map((command) => STARTERS[command].name));

export function hasOwnName(doc) {
  return typeof doc.name === 'string' && doc.name.trim() !== '' && !UNNAMED.has(doc.name);
}

// The document named after its file ("Board.ixa" gives "Board") when it has
// no name of its own; the same object otherwise.
export function namedAfterFile(doc, fileName) {
  if (hasOwnName(doc) || typeof fileName !== 'string') return doc;
  const name = fileBaseName(fileName.replace(/\.[^.]*$/, ''), '');
  return name && name !== doc.name ? { ...doc, name } : doc;
}

export function isWindowCommand(command) {
  return Object.hasOwn(STARTERS, command);
}

export function newDocument(command, ids) {
  const starter = STARTERS[command] ?? STARTERS.new;
  const page = { id: ids.page(), name: starter.page, nodes: [] };
  if (starter.background) page.background = { visible: true, color: starter.background };
  if (command === 'new-slides') {
    page.nodes.push({ id: ids.layer(), type: 'frame', name: 'Slide 1', x: 0, y: 0, width: 1920, height: 1080, fill: '#ffffff' });
  } else if (command === 'sample') {
    page.nodes.push(...sampleLayers(ids));
  }
  return {
    format: PROJECT_FORMAT,
    version: PROJECT_VERSION,
    id: ids.document(),
    name: starter.name,
    workspace: starter.workspace,
    pages: [page],
  };
}

function sampleLayers(ids) {
  const frame = ids.layer();
  return [
    { id: frame, type: 'frame', name: 'Card', x: 0, y: 0, width: 640, height: 400, fill: '#ffffff', radius: 16 },
    { id: ids.layer(), parentId: frame, type: 'rectangle', name: 'Banner', x: 0, y: 0, width: 640, height: 140, fill: '#3b5bdb', radius: 16 },
    { id: ids.layer(), parentId: frame, type: 'text', name: 'Title', x: 32, y: 176, width: 480, height: 48, text: 'Hello from Zorla', fontSize: 40, fontFamily: 'DejaVu Sans', fill: '#1f2430' },
    { id: ids.layer(), parentId: frame, type: 'ellipse', name: 'Dot', x: 540, y: 290, width: 64, height: 64, fill: '#f08c00' },
  ];
}

export function isPlainObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Reads a project text. Envelope faults refuse the whole text; pages and
// layers are kept as they are, with ids added where they are missing so that
// they can be selected.
export function parseProject(raw, ids) {
  if (typeof raw !== 'string') return { ok: false, error: INVALID_PROJECT };
  if (raw.length > MAX_PROJECT_CHARS) return { ok: false, error: INVALID_PROJECT };
  let root;
  try {
    root = JSON.parse(raw);
  } catch (error) {
    return { ok: false, error: error.message };
  }
  if (!isPlainObject(root)) return { ok: false, error: INVALID_PROJECT };
  if (root.format !== PROJECT_FORMAT) return { ok: false, error: INVALID_PROJECT };
  if (root.version !== 1 && root.version !== 2) return { ok: false, error: INVALID_PROJECT };
  if (typeof root.id !== 'string' || root.id.length === 0 || utf8Length(root.id) > 512) {
    return { ok: false, error: INVALID_PROJECT };
  }
  if (!Array.isArray(root.pages) || !root.pages.every(isPlainObject)) {
    return { ok: false, error: INVALID_PROJECT };
  }
  const seen = new Set();
  const unique = (id, make) => {
    let value = typeof id === 'string' && id.length > 0 && !seen.has(id) ? id : make();
    while (seen.has(value)) value = make();
    seen.add(value);
    return value;
  };
  const pages = root.pages.map((page, index) => {
    // A layer list holding anything but objects is unusable as a whole.
    const nodes = Array.isArray(page.nodes) && page.nodes.every(isPlainObject) ? page.nodes : [];
    return {
      ...page,
      id: unique(page.id, ids.page),
      name: typeof page.name === 'string' ? cleanText(page.name, 512) : `Page ${index + 1}`,
      // Layers fresh from the text are nobody else's: one keeps its object
      // unless its id has to change (a copy each took 5-8 ms of 20,000 layers).
      nodes: nodes.map((layer) => {
        const id = unique(layer.id, ids.layer);
        return id === layer.id ? layer : { ...layer, id };
      }),
    };
  });
  if (pages.length === 0) pages.push({ id: unique(null, ids.page), name: 'Page 1', nodes: [] });
  return {
    ok: true,
    doc: {
      ...root,
      version: PROJECT_VERSION,
      name: typeof root.name === 'string' ? cleanText(root.name, 512) : '',
      workspace: typeof root.workspace === 'string' ? root.workspace : 'design',
      pages,
    },
  };
}

// The project text of a document. The same document always gives the same
// text: no clock, no random values, keys in a fixed order.
export function serializeProject(doc) {
  return projectPieces(doc).join('');
}

// The project text in pieces, in order: the text of each run of a page's
// layers is a piece of its own, the same string for as long as the run
// holds the same layers, so a copy kept in pieces rewrites only those an
// edit changed. The pages go last, written as JSON.stringify would write
// them; a long text copied at every level costs more than writing it.
export function projectPieces(doc) {
  const { format, version, id, name, workspace, pages, ...rest } = doc;
  if (!Array.isArray(pages)) {
    return [JSON.stringify({ format: PROJECT_FORMAT, version: PROJECT_VERSION, id, name, workspace, ...rest, pages })];
  }
  const head = JSON.stringify({ format: PROJECT_FORMAT, version: PROJECT_VERSION, id, name, workspace, ...rest });
  const out = [head.slice(0, -1), ',"pages":['];
  pages.forEach((page, i) => {
    if (i > 0) out.push(',');
    writePage(page, out);
  });
  out.push(']}');
  return out;
}

// The text of a run of layers is kept while the run is (see `perRun`): the
// recovery copy of a long page, written every few seconds while someone
// edits, writes only the runs an edit touched. Each run's list comes without
// its brackets: holes and anything but objects come out as JSON.stringify
// writes them in the page's list.
const runTexts = new WeakMap();
const runText = (layers) => JSON.stringify(layers).slice(1, -1);

function writePage(page, out) {
  if (!isPlainObject(page) || !Array.isArray(page.nodes) || typeof page.toJSON === 'function') {
    out.push(JSON.stringify(page) ?? 'null');
    return;
  }
  let separator = '{';
  for (const key of Object.keys(page)) {
    if (key === 'nodes') {
      out.push(separator, '"nodes":[');
      perRun(runTexts, page.nodes, runText).forEach((text, i) => out.push(i > 0 ? ',' : '', text));
      out.push(']');
    } else {
      const text = JSON.stringify(page[key]);
      if (text === undefined) continue;
      out.push(separator, JSON.stringify(key), ':', text);
    }
    separator = ',';
  }
  out.push(separator === '{' ? '{}' : '}');
}

export function findPage(doc, pageId) {
  return doc.pages.find((page) => page.id === pageId) ?? null;
}
