// A plug-in's proposed edit: a list of operations on the shown page that
// the user reviews before it is applied as one undoable step. Only plain
// layer properties of known kinds can be proposed, each checked here.

import { addLayers, patchLayers, removeLayers } from '../model/edits.js';
import { createLayer } from '../model/layers.js';
import { safeColor } from '../model/color.js';
import { cleanText } from '../model/text.js';
import { isPlainObject } from '../sandbox/package.js';

const MAX_OPERATIONS = 500;
const FAR = 1e7;
const CREATABLE = ['rectangle', 'ellipse', 'text', 'frame'];

const number = (min, max) => (v) => (typeof v === 'number' && Number.isFinite(v) && v >= min && v <= max ? v : undefined);
const PROPERTIES = {
  x: number(-FAR, FAR),
  y: number(-FAR, FAR),
  width: number(0, FAR),
  height: number(0, FAR),
  rotation: number(-360, 360),
  opacity: number(0, 1),
  radius: number(0, FAR),
  fontSize: number(1, 1000),
  name: (v) => (typeof v === 'string' ? cleanText(v, 512) : undefined),
  text: (v) => (typeof v === 'string' && v.length <= 100000 ? v : undefined),
  fill: (v) => safeColor(v) ?? undefined,
  stroke: (v) => safeColor(v) ?? undefined,
  visible: (v) => (typeof v === 'boolean' ? v : undefined),
  locked: (v) => (typeof v === 'boolean' ? v : undefined),
};

function properties(value) {
  if (!isPlainObject(value)) return { error: 'its properties are not an object' };
  const out = {};
  for (const [key, raw] of Object.entries(value)) {
    if (!Object.hasOwn(PROPERTIES, key)) return { error: `"${key.slice(0, 40)}" is not a property a plug-in may set` };
    const clean = PROPERTIES[key](raw);
    if (clean === undefined) return { error: `its "${key}" is not a valid value` };
    out[key] = clean;
  }
  return { properties: out };
}

const describe = (props) => Object.entries(props).map(([k, v]) => `${k} ${typeof v === 'string' ? JSON.stringify(v) : v}`).join(', ');

// The operations of a proposal checked against `page`, with a line of text
// per operation for the review; or why the proposal is refused.
export function reviewProposal(value, page) {
  if (!isPlainObject(value) || !Array.isArray(value.operations)) return { ok: false, error: 'The proposal has no list of operations.' };
  if (value.operations.length === 0) return { ok: false, error: 'The proposal is empty.' };
  if (value.operations.length > MAX_OPERATIONS) return { ok: false, error: `The proposal has more than ${MAX_OPERATIONS} operations.` };
  const byId = new Map(page.nodes.map((layer) => [layer.id, layer]));
  const operations = [];
  const lines = [];
  for (const [index, op] of value.operations.entries()) {
    const refuse = (why) => ({ ok: false, error: `Operation ${index + 1} is refused: ${why}.` });
    if (!isPlainObject(op)) return refuse('it is not an object');
    if (op.op === 'create') {
      if (!isPlainObject(op.layer) || !CREATABLE.includes(op.layer.type)) return refuse(`only ${CREATABLE.join(', ')} layers can be created`);
      const { type, ...rest } = op.layer;
      const checked = properties(rest);
      if (checked.error) return refuse(checked.error);
      operations.push({ op: 'create', type, properties: checked.properties });
      lines.push(`Create a ${type}${Object.keys(checked.properties).length ? `: ${describe(checked.properties)}` : ''}`);
      continue;
    }
    const layer = typeof op.nodeId === 'string' ? byId.get(op.nodeId) : undefined;
    if (!layer) return refuse('its layer is not on this page');
    const name = layer.name ?? layer.id;
    if (op.op === 'delete') {
      operations.push({ op: 'delete', nodeId: layer.id });
      lines.push(`Delete ${name}`);
    } else if (op.op === 'update') {
      const checked = properties(op.properties);
      if (checked.error) return refuse(checked.error);
      if (Object.keys(checked.properties).length === 0) return refuse('it changes nothing');
      operations.push({ op: 'update', nodeId: layer.id, properties: checked.properties });
      lines.push(`Change ${name}: ${describe(checked.properties)}`);
    } else {
      return refuse('its "op" is not create, update or delete');
    }
  }
  return { ok: true, operations, lines };
}

// The reviewed operations applied to the shown page as one step. False when
// the page has changed so that the proposal no longer fits.
export function applyProposal(editor, operations) {
  const checked = reviewProposal({ operations: operations.map((o) => (o.op === 'create' ? { op: 'create', layer: { type: o.type, ...o.properties } } : o)) }, editor.page);
  if (!checked.ok) return false;
  let doc = editor.doc;
  const pageId = editor.pageId;
  const created = [];
  for (const op of checked.operations) {
    if (op.op === 'create') {
      const page = doc.pages.find((p) => p.id === pageId);
      const layer = createLayer(op.type, { id: editor.ids.layer(), page, x: 0, y: 0 });
      const placed = { ...layer, ...op.properties };
      created.push(placed.id);
      doc = addLayers(doc, pageId, [placed]);
    } else if (op.op === 'update') {
      doc = patchLayers(doc, pageId, [op.nodeId], (l) => ({ ...l, ...op.properties }));
    } else if (doc.pages.find((p) => p.id === pageId).nodes.some((l) => l.id === op.nodeId)) {
      doc = removeLayers(doc, pageId, [op.nodeId]);
    }
  }
  return editor.commit(doc, created.length ? { selection: created } : {});
}
