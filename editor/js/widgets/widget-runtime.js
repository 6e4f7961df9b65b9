// Widgets at work: every render and every action runs the widget's code in
// a fresh sandbox worker with the widget's parameters (the event, its state
// and size); what it proposes (a new state and view) is checked and becomes
// one undoable step. Runs of one widget layer go one after another, each
// reading the state the one before left.

import { addLayers, patchLayers } from '../model/edits.js';
import { isPlainObject } from '../sandbox/package.js';
import { startSandbox } from '../sandbox/sandbox-run.js';
import { checkView } from '../model/widget-view.js';
import { widgetState } from './widget-package.js';

const RUN_SECONDS = 10;

// A proposal's new state and view, or why it is refused.
export function checkWidgetProposal(value) {
  if (!isPlainObject(value)) return { ok: false, error: 'The widget proposed nothing.' };
  const state = widgetState(value.state ?? {});
  if (!state) return { ok: false, error: 'The proposed state is not a JSON object of at most 64 KB.' };
  const view = checkView(value.view);
  if (!view) return { ok: false, error: 'The proposed view is not a tree of stacks, texts and buttons.' };
  return { ok: true, state, view };
}

// Runs `pkg`'s code once for `parameters`; resolves to its last proposal
// ({ok, state, view}) or {ok: false, error}.
export function runWidgetCode({ pkg, parameters, editor, createWorker }) {
  return new Promise((resolve) => {
    let proposal = null;
    startSandbox({
      code: pkg.code,
      grants: pkg.granted,
      createWorker,
      timeoutMs: RUN_SECONDS * 1000,
      methods: {
        readParameters: { permission: null, run: () => JSON.parse(JSON.stringify(parameters)) },
        readSelection: { permission: 'selection:read', run: () => JSON.parse(JSON.stringify(editor.selectedLayers.slice(0, 10000))) },
        readDocument: { permission: 'document:read', run: () => JSON.parse(JSON.stringify({ id: editor.doc.id, name: editor.doc.name, page: { id: editor.page.id, nodes: editor.page.nodes.slice(0, 10000) } })) },
        propose: {
          permission: null,
          run: ([value]) => {
            const checked = checkWidgetProposal(value);
            if (!checked.ok) throw new Error(checked.error);
            proposal = checked;
            return true;
          },
        },
        log: { permission: null, run: () => true },
      },
      onEnd: (result) => {
        if (!result.ok) resolve({ ok: false, error: result.message });
        else resolve(proposal ?? { ok: false, error: 'The widget proposed nothing.' });
      },
    });
  });
}

const copyJson = (value) => JSON.parse(JSON.stringify(value));

// A new widget layer of `pkg` centred in the view, drawn from its first render.
export async function insertWidget({ editor, pkg, createWorker }) {
  const { width, height } = pkg.size;
  const rendered = await runWidgetCode({ pkg, editor, createWorker, parameters: { event: 'render', state: pkg.initialState, size: pkg.size } });
  if (!rendered.ok) return rendered;
  const v = editor.viewport;
  const { zoom, panX, panY } = editor.camera;
  const cx = v.width > 0 ? (v.width / 2 - panX) / zoom : 0;
  const cy = v.height > 0 ? (v.height / 2 - panY) / zoom : 0;
  const count = editor.page.nodes.filter((l) => l.type === 'widget' && l.widget?.package === pkg.id).length;
  const layer = {
    id: editor.ids.layer(), type: 'widget', name: count ? `${pkg.name} ${count + 1}` : pkg.name,
    x: Math.round(cx - width / 2), y: Math.round(cy - height / 2), width, height,
    widget: { package: pkg.id, state: rendered.state, view: copyJson(rendered.view) },
  };
  return { ok: editor.commit(addLayers(editor.doc, editor.pageId, [layer]), { selection: [layer.id] }), id: layer.id };
}

// Runs one widget layer's code at a time; `lookup(id)` gives the installed package.
export class WidgetRunner {
  #editor;
  #lookup;
  #createWorker;
  #queues = new Map();

  constructor(editor, lookup, createWorker) {
    this.#editor = editor;
    this.#lookup = lookup;
    this.#createWorker = createWorker;
  }

  // Runs the action on the layer of the shown page; resolves to {ok, error}.
  act(layerId, action) {
    const before = this.#queues.get(layerId) ?? Promise.resolve();
    const next = before.then(() => this.#act(layerId, action));
    this.#queues.set(layerId, next);
    next.finally(() => { if (this.#queues.get(layerId) === next) this.#queues.delete(layerId); });
    return next;
  }

  async #act(layerId, action) {
    const editor = this.#editor;
    const pageId = editor.pageId;
    const layer = editor.page.nodes.find((l) => l.id === layerId);
    if (!layer || layer.type !== 'widget' || !isPlainObject(layer.widget)) return { ok: false, error: 'The widget is gone.' };
    const pkg = this.#lookup(layer.widget.package);
    if (!pkg) return { ok: false, error: `The widget package "${String(layer.widget.package).slice(0, 100)}" is not installed here.` };
    const state = widgetState(layer.widget.state ?? {}) ?? {};
    const result = await runWidgetCode({
      pkg, editor, createWorker: this.#createWorker,
      parameters: { event: 'action', action, state, size: { width: layer.width, height: layer.height } },
    });
    if (!result.ok) return result;
    // The layer may have gone while the code ran.
    if (editor.pageId !== pageId || !editor.page.nodes.some((l) => l.id === layerId)) return { ok: false, error: 'The widget is gone.' };
    const view = copyJson(result.view);
    const committed = editor.commit(patchLayers(editor.doc, pageId, [layerId], (l) => ({ ...l, widget: { ...l.widget, state: result.state, view } })));
    return { ok: committed };
  }
}
