// Spec layers: blocks typed in the spec editor (Return, "- ", an empty
// bullet, the slash menu), one commit per visit, the painted page, and the
// layer surviving save and load.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { editorWith } from './helpers.mjs';

installDom();
const { SpecEditor } = await import('../../editor/js/view/block-page-editor.js');
const { filterKinds, returned, typed } = await import('../../editor/js/model/block-page.js');
const { shapeOf } = await import('../../editor/js/model/shapes.js');
const { parseProject, serializeProject } = await import('../../editor/js/model/document.js');
const { counterIds } = await import('../../editor/js/model/ids.js');

const spec = (blocks) => ({ id: 's1', type: 'spec', name: 'Spec 1', x: 0, y: 0, width: 360, height: 240, spec: { blocks } });
const block = (kind, text = '') => ({ kind, text, checked: false });

test('block rules: Return continues lists, an empty bullet ends one, "- " makes a bullet', () => {
  const cases = [
    { blocks: [block('heading', 'Title')], at: 0, kinds: ['heading', 'paragraph'], index: 1 },
    { blocks: [block('bullet', 'point')], at: 0, kinds: ['bullet', 'bullet'], index: 1 },
    { blocks: [block('bullet', 'a'), block('bullet')], at: 1, kinds: ['bullet', 'paragraph'], index: 1 },
    { blocks: [block('todo')], at: 0, kinds: ['paragraph'], index: 0 },
  ];
  for (const { blocks, at, kinds, index } of cases) {
    const next = returned(blocks, at);
    assert.deepEqual(next.blocks.map((b) => b.kind), kinds);
    assert.equal(next.index, index);
  }
  assert.deepEqual(typed([block('paragraph')], 0, '- point')[0], block('bullet', 'point'));
  assert.deepEqual(typed([block('code')], 0, '- x')[0], block('code', '- x'));
  assert.ok(filterKinds('').length > 12);
  assert.deepEqual(filterKinds('todo').map((k) => k.kind), ['todo']);
  assert.deepEqual(filterKinds('zzz'), []);
});

function keydown(field, key) {
  const event = new window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  field.dispatchEvent(event);
}

function typeInto(root, text) {
  for (const ch of text) {
    const field = root.ownerDocument.activeElement;
    field.value += ch;
    field.dispatchEvent(new window.Event('input', { bubbles: true }));
  }
}

test('typing a page of blocks commits once on Escape and paints every line', () => {
  installDom();
  const editor = editorWith([spec([block('heading')])]);
  const host = document.createElement('div');
  document.body.append(host);
  let closed = 0;
  const specs = new SpecEditor(host, editor, { place: () => ({ left: 0, top: 0, width: 360, height: 240 }), onClose: () => { closed += 1; } });
  const version = editor.version;
  assert.ok(specs.open('s1'));
  assert.equal(document.activeElement.getAttribute('aria-label'), 'Heading 1');
  typeInto(host, 'Title');
  keydown(document.activeElement, 'Enter');
  typeInto(host, '- point');
  keydown(document.activeElement, 'Enter');
  keydown(document.activeElement, 'Enter');
  typeInto(host, '/');
  const menu = host.querySelector('[aria-label=Blocks]');
  assert.ok(menu.querySelectorAll('[role=option]').length > 12);
  typeInto(host, 'todo');
  assert.equal(menu.querySelectorAll('[role=option]').length, 1);
  keydown(document.activeElement, 'Enter');
  assert.equal(host.querySelector('[aria-label=Blocks]'), null);
  typeInto(host, 'task');
  const rows = [...host.querySelectorAll('[data-spec-row]')].map((r) => r.dataset.kind);
  assert.deepEqual(rows, ['heading', 'bullet', 'todo']);
  assert.equal(editor.version, version, 'nothing commits while the spec is open');
  keydown(document.activeElement, 'Escape');
  assert.equal(host.querySelector('[data-spec-editor]'), null);
  assert.equal(closed, 1);
  const layer = editor.page.nodes[0];
  assert.deepEqual(layer.spec.blocks, [block('heading', 'Title'), block('bullet', 'point'), block('todo', 'task')]);
  editor.undo();
  assert.deepEqual(editor.page.nodes[0].spec.blocks, [block('heading')], 'one Undo takes the whole visit back');

  const painted = shapeOf(layer);
  assert.equal(painted.attrs['data-spec-page'], 's1');
  const lines = painted.children[1].children.map((t) => t.text);
  assert.deepEqual(lines, ['Title', '• point', '☐ task']);
});

test('Escape in the block menu closes only the menu', () => {
  installDom();
  const editor = editorWith([spec([block('paragraph')])]);
  const host = document.createElement('div');
  document.body.append(host);
  const specs = new SpecEditor(host, editor, { place: () => ({ left: 0, top: 0, width: 1, height: 1 }) });
  specs.open('s1');
  typeInto(host, '/');
  keydown(document.activeElement, 'Escape');
  assert.equal(host.querySelector('[aria-label=Blocks]'), null);
  assert.ok(host.querySelector('[data-spec-editor]'));
});

test('a spec layer survives save and load', () => {
  const doc = editorWith([spec([block('heading', 'Plan'), block('todo', 'ship')])]).doc;
  const back = parseProject(serializeProject(doc), counterIds(500));
  assert.ok(back.ok);
  assert.deepEqual(back.doc.pages[0].nodes[0].spec, doc.pages[0].nodes[0].spec);
});
