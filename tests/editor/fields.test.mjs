// Typing into the properties panel: words land whole in the field's value,
// the field keeps its caret through the edits it makes, and single-letter
// tool keys never act while a text field or dialog has the focus.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom, type, field } from './dom.mjs';
import { editorWith, rect } from './helpers.mjs';

installDom();
const { Inspector } = await import('../../editor/js/view/inspector.js');
const { bindKeyboard } = await import('../../editor/js/view/keyboard.js');
const { CommandRegistry } = await import('../../editor/js/command-registry.js');
const { editorCommands, nudge } = await import('../../editor/js/actions/editor-commands.js');

const textLayer = (id) => ({ id, type: 'text', name: 'Title', x: 0, y: 40, width: 200, height: 40, text: 'Old', fontSize: 16, fontFamily: 'DejaVu Sans', fill: '#000000' });

// A fresh document per test: the panel, the page's key handling and its commands.
function page(nodes = [rect('Rectangle 1', 0, 0), textLayer('t1')], options = {}) {
  installDom();
  const editor = editorWith(nodes);
  const registry = new CommandRegistry().registerAll(editorCommands(editor));
  const panel = document.createElement('aside');
  document.body.append(panel);
  const inspector = new Inspector(panel, editor, registry, options);
  bindKeyboard({ editor, registry, desktop: { available: false }, ui: { notify() {} } });
  return { editor, panel, inspector };
}

const layer = (editor, id) => editor.page.nodes.find((l) => l.id === id);

test('a word typed into Name, Text content or a number field lands whole and adds no layer', () => {
  const cases = [
    { id: 'Rectangle 1', label: 'Name', words: 'Hello Zorla', key: 'name', expect: 'Hello Zorla' },
    { id: 't1', label: 'Text content', words: 'Hello Zorla, rotate left', key: 'text', expect: 'Hello Zorla, rotate left' },
    { id: 't1', label: 'Name', words: 'draft of', key: 'name', expect: 'draft of' },
    { id: 'Rectangle 1', label: 'X', words: '125', key: 'x', expect: 125 },
  ];
  for (const { id, label, words, key, expect } of cases) {
    const { editor, panel } = page();
    editor.select([id]);
    const input = field(panel, label);
    input.focus();
    input.value = '';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    type(words);
    assert.equal(layer(editor, id)[key], expect, `${label} of ${id}`);
    assert.equal(editor.page.nodes.length, 2, `typing into ${label} adds no layer`);
    assert.equal(document.activeElement, input, `${label} keeps the focus`);
    assert.equal(field(panel, label), input, `${label} is the same field`);
    assert.deepEqual(editor.selection, [id]);
  }
});

test('the caret stays where it was: typing in the middle of a name inserts there', () => {
  const { editor, panel } = page();
  editor.select(['Rectangle 1']);
  const input = field(panel, 'Name');
  input.focus();
  input.setSelectionRange(9, 9);
  type('ar');
  assert.equal(layer(editor, 'Rectangle 1').name, 'Rectanglear 1');
  assert.equal(input.selectionStart, 11);
  // A selected run of text is replaced by what is typed.
  input.setSelectionRange(0, 11);
  type('Box');
  assert.equal(layer(editor, 'Rectangle 1').name, 'Box 1');
});

test('a word typed into one field undoes as one step, and the panel follows undo', async () => {
  const { editor, panel } = page();
  editor.select(['t1']);
  const input = field(panel, 'Text content');
  input.focus();
  input.select();
  type('Hello');
  assert.equal(layer(editor, 't1').text, 'Hello');
  input.blur();
  editor.undo();
  assert.equal(layer(editor, 't1').text, 'Old', 'one undo takes the whole word back');
  assert.equal(field(panel, 'Text content').value, 'Old', 'the unfocused field shows the document again');
  assert.equal(editor.canUndo, false);
});

test('the field being typed into keeps its text while other fields and the heading follow the document', () => {
  const { editor, panel } = page();
  editor.select(['Rectangle 1']);
  const name = field(panel, 'Name');
  name.focus();
  name.select();
  type('Door ');
  // A move made elsewhere (arrow keys in the canvas, the desktop) while typing.
  nudge(editor, 30, 0);
  assert.equal(field(panel, 'X').value, '30', 'X follows the move');
  assert.equal(name.value, 'Door ', 'the trailing space being typed stays');
  assert.equal(document.activeElement, name);
  assert.deepEqual([...panel.querySelectorAll('h2')].map((h) => h.textContent), ['Door '], 'the heading shows the new name');
});

test('a render while typing (fonts arriving) keeps the field, its focus and caret', () => {
  const { editor, panel, inspector } = page();
  editor.select(['t1']);
  const input = field(panel, 'Text content');
  input.focus();
  input.select();
  type('Hel');
  inspector.setFonts(['DejaVu Sans', 'Noto Sans']);
  inspector.setCatalog(['Inter']);
  assert.equal(field(panel, 'Text content'), input, 'the same element is shown');
  assert.equal(document.activeElement, input);
  assert.equal(input.selectionStart, 3);
  type('lo Ron');
  assert.equal(layer(editor, 't1').text, 'Hello Ron');
  assert.equal(editor.page.nodes.length, 2);
  const families = field(panel, 'Font family');
  families.focus();
  assert.ok([...families.options].some((o) => o.value === 'Noto Sans'), 'the render did happen');
});

test('the Font family list offers the editor\'s own families among the installed ones, and choosing one sets it', () => {
  const { editor, panel, inspector } = page();
  editor.select(['t1']);
  inspector.setFonts(['DejaVu Sans', 'Noto Sans']);
  inspector.setCatalog([{ family: 'Caveat' }, { family: 'Inter' }]);
  const select = field(panel, 'Font family');
  assert.deepEqual([...select.options].map((o) => o.value), ['DejaVu Sans'], 'only the family shown until the list is opened');
  select.focus();
  assert.equal(select.value, 'DejaVu Sans', 'opened, it still shows the layer\'s family');
  const top = [...select.children].filter((n) => n.tagName === 'OPTION').map((o) => o.value);
  assert.deepEqual(top, ['DejaVu Sans', 'Caveat', 'Noto Sans'], 'the layer\'s family first, then the desktop\'s order');
  const catalogue = [...select.querySelectorAll('optgroup option')].map((o) => o.value);
  assert.deepEqual(catalogue, ['Inter'], 'not offered again as a family to install');
  inspector.setFonts(['caveat', 'DejaVu Sans']);
  field(panel, 'Font family').focus();
  const listed = [...field(panel, 'Font family').children].filter((n) => n.tagName === 'OPTION').map((o) => o.value);
  assert.equal(listed.filter((f) => f.toLowerCase() === 'caveat').length, 1, 'an installed Caveat is not listed twice');

  inspector.setFonts(['DejaVu Sans', 'Noto Sans']);
  const chosen = field(panel, 'Font family');
  chosen.focus();
  chosen.value = 'Caveat';
  chosen.dispatchEvent(new Event('change', { bubbles: true }));
  assert.equal(layer(editor, 't1').fontFamily, 'Caveat');
});

test('a closed Font family list follows a family changed elsewhere, and opens on it', () => {
  const { editor, panel, inspector } = page();
  editor.select(['t1']);
  inspector.setFonts(['DejaVu Sans', 'Noto Sans']);
  const chosen = field(panel, 'Font family');
  chosen.focus();
  chosen.value = 'Noto Sans';
  chosen.dispatchEvent(new Event('change', { bubbles: true }));
  chosen.blur();
  editor.select([]);
  editor.select(['t1']);
  assert.equal(field(panel, 'Font family').value, 'Noto Sans');
  editor.undo();
  const list = field(panel, 'Font family');
  assert.equal(layer(editor, 't1').fontFamily, 'DejaVu Sans');
  assert.equal(list.value, 'DejaVu Sans', 'the closed list shows the family the undo brought back');
  list.focus();
  assert.equal(list.value, 'DejaVu Sans', 'opened, it still shows it');
  assert.ok([...list.options].some((o) => o.value === 'Noto Sans'), 'and offers the others');
});

test('choosing another layer gives fresh fields; tool keys act again once the focus leaves the fields', () => {
  const { editor, panel } = page();
  editor.select(['Rectangle 1']);
  const name = field(panel, 'Name');
  name.focus();
  editor.select(['t1']);
  assert.notEqual(field(panel, 'Name'), name, 'the old layer\'s field is gone');
  assert.equal(field(panel, 'Name').value, 'Title');
  assert.equal(layer(editor, 'Rectangle 1').name, 'Rectangle 1');
  document.body.focus();
  type('o');
  assert.equal(editor.page.nodes.length, 3, 'o on the page inserts an ellipse');
  type('r');
  assert.equal(editor.tool, 'rectangle', 'r on the page picks the Rectangle tool');
});

test('another layer of the same kind keeps the fields and shows its values; text and code layers, or a field being typed into, get fresh ones', () => {
  const code = (id) => ({ id, type: 'code', name: id, x: 0, y: 0, width: 100, height: 100, fill: '#ff0000' });
  const opened = [];
  const { editor, panel } = page([rect('r1', 0, 0), rect('r2', 30, 40, { fill: '#00ff00' }), textLayer('t1'), textLayer('t2'), code('c1'), code('c2')],
    { editCode: (id) => opened.push(id) });
  editor.select(['r1']);
  const name = field(panel, 'Name');
  editor.select(['r2']);
  assert.equal(field(panel, 'Name'), name, 'the same field');
  assert.deepEqual([name.value, field(panel, 'X').value, field(panel, 'Y').value, field(panel, 'Fill').value], ['r2', '30', '40', '#00ff00']);
  assert.equal(panel.querySelector('h2').textContent, 'r2');
  name.value = 'Second';
  name.dispatchEvent(new Event('input', { bubbles: true }));
  assert.deepEqual([layer(editor, 'r1').name, layer(editor, 'r2').name], ['r1', 'Second'], 'a write lands on the layer shown');

  name.focus();
  editor.select(['r1']);
  assert.notEqual(field(panel, 'Name'), name, 'a field being typed into is not carried to another layer');
  assert.equal(field(panel, 'Name').value, 'r1');
  document.body.focus();

  for (const [first, second] of [['t1', 't2'], ['c1', 'c2']]) {
    editor.select([first]);
    const before = field(panel, 'Name');
    editor.select([second]);
    assert.notEqual(field(panel, 'Name'), before, `${second} gets fields of its own`);
  }
  [...panel.querySelectorAll('button')].find((b) => b.textContent === 'Edit code').click();
  assert.deepEqual(opened.at(-1), 'c2', 'Edit code opens the layer shown');
});

test('single-letter tool keys do nothing while focus is in an editable element or a dialog', () => {
  const element = (tag, attrs = {}) => {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
    return node;
  };
  const places = {
    input: () => document.body.appendChild(element('input', { type: 'search' })),
    textarea: () => document.body.appendChild(element('textarea')),
    contenteditable: () => document.body.appendChild(element('div', { contenteditable: '', tabindex: '0' })),
    'a plain-text contenteditable child': () => document.body.appendChild(element('div', { contenteditable: 'plaintext-only' }))
      .appendChild(element('span', { tabindex: '0' })),
    'a button in a dialog': () => document.body.appendChild(element('div', { role: 'dialog' })).appendChild(element('button')),
  };
  for (const [where, make] of Object.entries(places)) {
    const { editor } = page([]);
    const node = make();
    node.focus();
    assert.equal(document.activeElement, node, where);
    type('roltf');
    assert.equal(editor.page.nodes.length, 0, `no layer from keys typed into ${where}`);
    assert.equal(editor.tool, 'select', `no tool from keys typed into ${where}`);
    node.blur();
    type('o');
    assert.equal(editor.page.nodes.length, 1, `o outside ${where} still inserts`);
  }
});

test('Font style lists the family\'s installed faces by name; a face sets weight and slant together', async () => {
  const asked = [];
  const faces = [
    { label: 'Book', postscript: 'DejaVuSans', weight: 400, italic: false },
    { label: 'ExtraLight', postscript: 'DejaVuSans-ExtraLight', weight: 200, italic: false },
    { label: 'Bold Oblique', postscript: 'DejaVuSans-BoldOblique', weight: 700, italic: true },
  ];
  const { editor, panel } = page(undefined, { faces: async (family) => { asked.push(family); return family === 'DejaVu Sans' ? faces : []; } });
  editor.select(['t1']);
  assert.throws(() => field(panel, 'Font style'), /no field/, 'no faces until the desktop names them');
  await new Promise((resolve) => setTimeout(resolve, 0));
  const select = field(panel, 'Font style');
  assert.deepEqual([...select.options].map((o) => [o.textContent, o.value]), [['Book', '400'], ['ExtraLight', '200'], ['Bold Oblique', '700']]);
  assert.equal(select.value, '400', 'a layer without a weight shows the regular face');
  const steps = [
    { value: '700', weight: 700, fontStyle: 'italic' },
    { value: '200', weight: 200, fontStyle: undefined },
  ];
  for (const { value, weight, fontStyle } of steps) {
    const current = field(panel, 'Font style');
    current.value = value;
    current.dispatchEvent(new Event('change', { bubbles: true }));
    assert.equal(layer(editor, 't1').fontWeight, weight);
    assert.equal(layer(editor, 't1').fontStyle, fontStyle);
  }
  editor.undo();
  assert.equal(layer(editor, 't1').fontWeight, undefined, 'choices in the field undo as one step, like typing');
  assert.equal(layer(editor, 't1').fontStyle, undefined);
  editor.select(['Rectangle 1']);
  editor.select(['t1']);
  assert.deepEqual(asked, ['DejaVu Sans'], 'a family is asked for once');
});

test('on a page of more than 500 layers the fields follow a new selection and an edit a frame later, then match it', async () => {
  const { putOffPainted } = await import('../../editor/js/marks.js');
  const nodes = Array.from({ length: 600 }, (_, i) => rect(`r${i}`, i * 12, 0));
  const { editor, panel } = page([...nodes, textLayer('t1')]);
  editor.select(['r1']);
  assert.equal(panel.querySelector('[aria-label="Name"]'), null, 'no layer fields in the frame of the selection');
  await putOffPainted();
  assert.equal(field(panel, 'Name').value, 'r1');
  assert.equal(field(panel, 'X').value, '12');
  nudge(editor, 5, 0);
  assert.equal(field(panel, 'X').value, '12', 'the value waits for the next frame');
  await putOffPainted();
  assert.equal(field(panel, 'X').value, '17');
  editor.select(['t1']);
  await putOffPainted();
  assert.ok(field(panel, 'Text content'), 'a text layer gets its own fields');
});
