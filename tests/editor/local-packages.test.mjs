// Local plug-ins and widgets: package files are validated before review,
// their code runs in the sandbox worker with its network globals refused
// and no DOM, each call it makes is checked against the grants, a
// plug-in's proposal is applied as one undoable step, and each widget
// action is one undoable step that the canvas draws.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readPluginPackage } from '../../editor/js/plugins/plugin-package.js';
import { readWidgetPackage } from '../../editor/js/widgets/widget-package.js';
import { startSandbox } from '../../editor/js/sandbox/sandbox-run.js';
import { pluginCalls } from '../../editor/js/plugins/plugin-calls.js';
import { applyProposal, reviewProposal } from '../../editor/js/plugins/plugin-proposal.js';
import { WidgetRunner, insertWidget } from '../../editor/js/widgets/widget-runtime.js';
import { checkView, layoutView } from '../../editor/js/model/widget-view.js';
import { pageDrawing } from '../../editor/js/model/shapes.js';
import { elementText } from '../../editor/js/export/svg.js';
import { InstalledPackages } from '../../editor/js/sandbox/installed.js';
import { MemoryStorage } from '../../editor/js/model/recovery.js';
import { widgetFromObject } from '../../editor/js/widgets/widget-package.js';
import { editorWith, rect } from './helpers.mjs';
import { bytesOf, counterPackage, pluginPackage, vmWorker } from './sandbox-worker.mjs';

const withUi = (extra = {}) => pluginPackage({ id: 'local.acceptui', permissions: ['ui:show'], ui: { html: '<p>hi</p>', width: 320, height: 160 }, ...extra });

test('package files are checked before anything of them is shown', () => {
  const cases = [
    ['a plug-in', readPluginPackage, bytesOf(pluginPackage()), null],
    ['a plug-in with an interface', readPluginPackage, bytesOf(withUi()), null],
    ['a widget', readWidgetPackage, bytesOf(counterPackage()), null],
    ['bytes that are not UTF-8', readPluginPackage, Uint8Array.of(0x7b, 0xff, 0x7d), /not UTF-8/],
    ['text that is not JSON', readPluginPackage, bytesOf('{"format":'), /not JSON/],
    ['a JSON array', readPluginPackage, bytesOf('[]'), /not a JSON object/],
    ['more than a megabyte', readPluginPackage, new Uint8Array((1 << 20) + 1), /larger than 1 MB/],
    ['a widget file offered as a plug-in', readPluginPackage, bytesOf(counterPackage()), /format is not "zorla-local-plugin"/],
    ['version 2', readPluginPackage, bytesOf(pluginPackage({ version: 2 })), /version is not 1/],
    ['an id with a slash', readPluginPackage, bytesOf(pluginPackage({ id: '../x' })), /package id/],
    ['no name', readPluginPackage, bytesOf(pluginPackage({ name: '  ' })), /name is missing/],
    ['an unknown permission', readPluginPackage, bytesOf(pluginPackage({ permissions: ['network'] })), /"network" is not one/],
    ['empty code', readPluginPackage, bytesOf(pluginPackage({ code: ' ' })), /code is missing/],
    ['an interface without "ui:show"', readPluginPackage, bytesOf(withUi({ permissions: [] })), /must ask for "ui:show"/],
    ['an interface too wide', readPluginPackage, bytesOf(withUi({ ui: { html: '', width: 5000, height: 100 } })), /size is out of range/],
    ['a widget asking to show an interface', readWidgetPackage, bytesOf(counterPackage({ permissions: ['ui:show'] })), /"ui:show" is not one/],
    ['a widget larger than its maximum', readWidgetPackage, bytesOf(counterPackage({ size: { width: 700, height: 150 } })), /outside its own limits/],
    ['a widget with a fractional width', readWidgetPackage, bytesOf(counterPackage({ size: { width: 240.5, height: 150 } })), /whole width/],
    ['a widget whose state is a list', readWidgetPackage, bytesOf(counterPackage({ initialState: [1] })), /initial state/],
  ];
  for (const [what, read, bytes, refused] of cases) {
    const result = read(bytes);
    if (refused) {
      assert.equal(result.ok, false, what);
      assert.match(result.error, refused, what);
    } else {
      assert.equal(result.ok, true, `${what}: ${result.error}`);
    }
  }
  const ui = readPluginPackage(bytesOf(withUi({ extra: 'dropped' }))).package;
  assert.deepEqual(Object.keys(ui).sort(), ['code', 'description', 'format', 'id', 'name', 'permissions', 'ui', 'version']);
  // A file cannot grant itself anything: grants come from the review.
  assert.deepEqual(readWidgetPackage(bytesOf(counterPackage({ permissions: ['selection:read'], granted: ['selection:read'] }))).package.granted, []);
});

test('installed packages come back from storage checked again', () => {
  const storage = new MemoryStorage();
  const installed = new InstalledPackages(storage, 'widgets', widgetFromObject);
  const pkg = readWidgetPackage(bytesOf(counterPackage())).package;
  assert.equal(installed.install(pkg), null);
  assert.equal(installed.install({ ...pkg, name: 'Counter two' }), null, 'the same id replaces');
  assert.deepEqual(installed.list().map((p) => p.name), ['Counter two']);
  const stored = JSON.parse(storage.getItem('zorla.local-widgets.v1'));
  storage.setItem('zorla.local-widgets.v1', JSON.stringify([{ ...stored[0], code: 42 }, stored[0]]));
  assert.deepEqual(installed.list().map((p) => p.id), ['local.counter'], 'a tampered entry is left out');
});

// A run of `code` in the worker with the given grants; resolves to its end
// and what the plug-in logged and proposed.
function runPlugin(editor, code, grants) {
  return new Promise((resolve) => {
    const logged = [];
    const proposals = [];
    const worker = vmWorker();
    startSandbox({
      code,
      grants,
      createWorker: () => worker,
      methods: pluginCalls(editor, { log: (t) => logged.push(t), propose: (r) => proposals.push(r), close: () => true, showUi: () => true, postUi: () => true }),
      onEnd: (end) => resolve({ end, logged, proposals, worker }),
    });
  });
}

test('the worker has no DOM, refuses the network and reaches the editor only through granted calls', async () => {
  const editor = editorWith([rect('card', 10, 20)]);
  editor.select(['card']);
  const granted = await runPlugin(editor, pluginPackage().code, ['selection:read', 'document:write']);
  assert.deepEqual(granted.end, { ok: true, message: '' });
  assert.deepEqual(granted.logged, ['sandbox refused undefined']);
  assert.deepEqual(granted.proposals[0].operations, [{ op: 'update', nodeId: 'card', properties: { x: 145 } }]);
  assert.ok(granted.worker.terminated(), 'a finished run ends its worker');

  const probe = "const out=[];for(const [name,call] of [['selection',()=>zorla.readSelection()],['document',()=>zorla.readDocument()],"
    + "['propose',()=>zorla.propose({operations:[{op:'delete',nodeId:'card'}]})],['show',()=>zorla.ui.show()]]){"
    + "try{await call();out.push(name+' ok');}catch(e){out.push(name+' '+e.message);}}"
    + "self.postMessage({type:'call',id:999,method:'readSecrets',args:[]});"
    + "try{new XMLHttpRequest();out.push('xhr');}catch(e){out.push('xhr refused');}"
    + "try{importScripts('x.js');out.push('import');}catch(e){out.push('import refused');}"
    + "await zorla.log(out.join('; '));";
  const refused = await runPlugin(editor, probe, []);
  assert.deepEqual(refused.logged, [[
    'selection Permission not granted: selection:read',
    'document Permission not granted: document:read',
    'propose Permission not granted: document:write',
    'show Permission not granted: ui:show',
    'xhr refused',
    'import refused',
  ].join('; ')]);
  assert.equal(refused.proposals.length, 0);
  const allowed = await runPlugin(editor, probe, ['selection:read', 'document:read', 'document:write']);
  assert.match(allowed.logged[0], /^selection ok; document ok; propose ok; show Permission not granted: ui:show/);
  assert.equal(editor.page.nodes.length, 1, 'a proposal changes nothing until it is applied');

  const broken = await runPlugin(editor, 'await zorla.propose({operations:[{op:"update",nodeId:"card",properties:{onclick:"x"}}]});', ['document:write']);
  assert.equal(broken.end.ok, false);
  assert.match(broken.end.message, /"onclick" is not a property a plug-in may set/);
  const endless = await new Promise((resolve) => startSandbox({ code: 'await new Promise(() => {});', grants: [], methods: {}, createWorker: vmWorker, timeoutMs: 50, onEnd: resolve }));
  assert.deepEqual(endless, { ok: false, message: 'Stopped after 0 seconds' });
});

test('a reviewed proposal is applied as one undoable step, and refused once it no longer fits', () => {
  const editor = editorWith([rect('card', 10, 20), rect('other', 0, 0)]);
  const review = reviewProposal({ operations: [
    { op: 'update', nodeId: 'card', properties: { x: 145, fill: '#00ff00' } },
    { op: 'create', layer: { type: 'ellipse', x: 5, y: 6, name: 'Made' } },
    { op: 'delete', nodeId: 'other' },
  ] }, editor.page);
  assert.ok(review.ok, review.error);
  assert.deepEqual(review.lines, ['Change card: x 145, fill "#00ff00"', 'Create a ellipse: x 5, y 6, name "Made"', 'Delete other']);
  const before = editor.doc;
  assert.equal(applyProposal(editor, review.operations), true);
  assert.deepEqual(editor.page.nodes.map((l) => [l.id === 'card' ? 'card' : l.name, l.x]), [['card', 145], ['Made', 5]]);
  editor.undo();
  assert.deepEqual(editor.doc, before, 'one undo takes the whole proposal back');
  for (const [what, value] of [
    ['no list', { operations: {} }],
    ['a layer elsewhere', { operations: [{ op: 'update', nodeId: 'nowhere', properties: { x: 1 } }] }],
    ['a colour that is markup', { operations: [{ op: 'update', nodeId: 'card', properties: { fill: 'url(javascript:x)' } }] }],
    ['an image layer', { operations: [{ op: 'create', layer: { type: 'image' } }] }],
    ['an unknown op', { operations: [{ op: 'move', nodeId: 'card' }] }],
  ]) assert.equal(reviewProposal(value, editor.page).ok, false, what);
  const stale = reviewProposal({ operations: [{ op: 'update', nodeId: 'other', properties: { x: 3 } }] }, editor.page).operations;
  editor.commit({ ...editor.doc, pages: [{ ...editor.page, nodes: editor.page.nodes.filter((l) => l.id !== 'other') }] });
  assert.equal(applyProposal(editor, stale), false, 'the layer it named is gone');
});

const canvasText = (editor) => pageDrawing(editor.page.nodes).map(elementText).join('')
  .match(/<text [^>]*opacity[^>]*>.*?<\/text>/g).map((t) => t.replace(/<[^>]+>/g, '')).join(' ');

test('a widget draws from its code, each action is one undoable step, and its network request is refused', async () => {
  const editor = editorWith([]);
  const pkg = readWidgetPackage(bytesOf(counterPackage())).package;
  const inserted = await insertWidget({ editor, pkg, createWorker: vmWorker });
  assert.equal(inserted.ok, true);
  const layer = editor.page.nodes[0];
  assert.deepEqual([layer.type, layer.name, layer.width, layer.height, layer.widget.state], ['widget', 'Counter', 240, 150, { count: 0, note: '' }]);
  assert.equal(canvasText(editor), 'Count 0 - Add Net');
  const runner = new WidgetRunner(editor, (id) => (id === pkg.id ? pkg : null), vmWorker);
  assert.deepEqual(await runner.act(layer.id, 'add'), { ok: true });
  assert.deepEqual(await runner.act(layer.id, 'net'), { ok: true });
  assert.equal(canvasText(editor), 'Count 1 network refused Add Net');
  editor.undo();
  assert.equal(canvasText(editor), 'Count 1 - Add Net');
  assert.deepEqual(editor.page.nodes[0].widget.state, { count: 1, note: '' });
  editor.undo();
  assert.equal(canvasText(editor), 'Count 0 - Add Net');
  // Actions of one widget run one after another, each on the state the last one left.
  await Promise.all([runner.act(layer.id, 'add'), runner.act(layer.id, 'add'), runner.act(layer.id, 'add')]);
  assert.equal(editor.page.nodes[0].widget.state.count, 3);
  const missing = new WidgetRunner(editor, () => null, vmWorker);
  assert.match((await missing.act(layer.id, 'add')).error, /"local\.counter" is not installed here/);
  const silent = { ...pkg, code: 'await zorla.propose({ state: {}, view: { type: "script" } });' };
  assert.match((await new WidgetRunner(editor, () => silent, vmWorker).act(layer.id, 'add')).error, /not a tree of stacks, texts and buttons/);
  assert.equal(editor.page.nodes[0].widget.state.count, 3, 'a refused proposal changes nothing');
});

test('a widget view is laid out in its box with its buttons where they are drawn', () => {
  const view = checkView({ type: 'stack', padding: 12, gap: 8, children: [
    { type: 'text', text: 'Count 0', fontSize: 16 },
    { type: 'stack', direction: 'horizontal', gap: 6, children: [{ type: 'button', label: 'Add', action: 'add', grow: true }, { type: 'button', label: 'Net', action: 'net', grow: true }] },
  ] });
  const { buttons } = layoutView(view, 240, 150);
  assert.deepEqual(buttons.map((b) => [b.label, b.x, Math.round(b.y * 10) / 10, b.width]), [['Add', 12, 40.8, 105], ['Net', 123, 40.8, 105]]);
  let deep = { type: 'text', text: 'x' };
  for (let i = 0; i < 20; i += 1) deep = { type: 'stack', children: [deep] };
  for (const [what, value] of [
    ['too deep', deep],
    ['an unknown node', { type: 'stack', children: [{ type: 'image', href: 'http://x' }] }],
    ['a button without an action', { type: 'button', label: 'Go' }],
    ['children that are not a list', { type: 'stack', children: 'x' }],
  ]) assert.equal(checkView(value), null, what);
});
