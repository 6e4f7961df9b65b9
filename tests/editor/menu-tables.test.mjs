import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pageCommands } from '../../editor/js/actions/page-commands.js';
import { editorWith } from './helpers.mjs';

const editorDir = new URL('../../editor/', import.meta.url);
const commands = JSON.parse(readFileSync(new URL('commands.json', editorDir), 'utf8'));
const order = JSON.parse(readFileSync(new URL('menu-order.json', editorDir), 'utf8'));
const MENUS = ['File', 'Edit', 'View', 'Object', 'Text', 'Arrange', 'Vector', 'Page', 'Prototype', 'Resources', 'Help'];

// How the desktop turns a shortcut label into a key and modifiers.
function accelerator(label) {
  let mask = 0;
  if (label.includes('⌘')) mask |= 0x100000;
  if (label.includes('⌃')) mask |= 0x40000;
  if (label.includes('⌥')) mask |= 0x80000;
  if (label.includes('⇧')) mask |= 0x20000;
  if (!(mask & 0x140000)) return { key: '', mask: 0 };
  let key = label.replace(/[⌘⌃⌥⇧]/g, '').toLowerCase();
  const map = { '↵': '\r', '←': '\uf702', '→': '\uf703', '↑': '\uf700', '↓': '\uf701', '⌫': '\b', '+': '=', '−': '-', '–': '-' };
  key = map[key] ?? key;
  return { key, mask };
}

test('the command table has the shape the desktop menus read', () => {
  assert.ok(Array.isArray(commands) && commands.length > 0);
  for (const row of commands) {
    assert.equal(row.length, 4, JSON.stringify(row));
    assert.ok(row.every((cell) => typeof cell === 'string'), JSON.stringify(row));
    const [id, title, menu] = row;
    assert.match(id, /^[a-z0-9]+(-[a-z0-9]+)*$/, id);
    assert.ok(!id.startsWith('native-') && id !== 'preferences', id);
    assert.ok(title.trim().length > 0, id);
    assert.ok(MENUS.includes(menu), `${id} names the menu ${menu}`);
  }
  const keys = commands.map(([id, , menu]) => `${menu}/${id}`);
  assert.equal(new Set(keys).size, keys.length, 'no command twice in one menu');
});

test('the menu order names only commands of its own menu, each once', () => {
  for (const [menu, groups] of Object.entries(order)) {
    assert.ok(MENUS.includes(menu), menu);
    const ids = groups.flat();
    assert.ok(groups.every((g) => Array.isArray(g) && g.every((id) => typeof id === 'string')), menu);
    assert.equal(new Set(ids).size, ids.length, `${menu} lists a command twice`);
    for (const id of ids) {
      assert.ok(commands.some(([rowId, , rowMenu]) => rowId === id && rowMenu === menu), `${menu} orders ${id}, which it has no row for`);
    }
    const rows = commands.filter(([, , rowMenu]) => rowMenu === menu).map(([id]) => id);
    assert.deepEqual(rows.filter((id) => !ids.includes(id)), [], `${menu} rows left out of its order`);
  }
});

test('shortcuts the desktop binds are unique and the navigation and Find shortcuts are exact', () => {
  const bound = new Map();
  for (const [id, , , label] of commands) {
    const { key, mask } = accelerator(label);
    if (!key) continue;
    const slot = `${JSON.stringify(key)}+${mask}`;
    assert.ok(!bound.has(slot), `${id} and ${bound.get(slot)} share ${label}`);
    bound.set(slot, id);
  }
  const expect = [
    ['previous-viewport', 'View', '\uf702', 0x180000],
    ['next-viewport', 'View', '\uf703', 0x180000],
    ['find-selection', 'View', 'f', 0x180000],
    ['text-find', 'Text', 'f', 0x100000],
    ['zoom-in', 'View', '=', 0x100000],
  ];
  for (const [id, menu, key, mask] of expect) {
    const row = commands.find(([rowId, , rowMenu]) => rowId === id && rowMenu === menu);
    assert.ok(row, `${id} in ${menu}`);
    assert.deepEqual(accelerator(row[3]), { key, mask }, id);
  }
});

test('every command in the menus is one the page carries out', () => {
  const editor = editorWith();
  const table = pageCommands({ editor, host: {}, files: {}, ui: {} });
  for (const [id] of commands) assert.equal(typeof table[id], 'function', id);
  for (const id of ['page', 'select-all', 'deselect', 'undo', 'redo', 'save', 'save-as', 'export', 'cut', 'copy',
    'paste', 'paste-over', 'copy-as-png', 'new-whiteboard', 'zoom-in', 'preferences', 'about', 'theme']) {
    assert.equal(typeof table[id], 'function', `the page handles ${id}`);
  }
});

test('every data-driven menu has items, so none opens empty', () => {
  for (const menu of MENUS) {
    assert.ok(commands.some(([id, , rowMenu]) => rowMenu === menu && id !== 'preferences'), `${menu} has no row`);
  }
  const titles = (menu) => commands.filter(([, , rowMenu]) => rowMenu === menu).map(([, title]) => title);
  assert.deepEqual(titles('Prototype'), ['Play Prototype', 'Share Prototype…', 'Motion Timeline', 'Export Animation…']);
  assert.deepEqual(titles('Vector'), ['Line Tool', 'Line', 'Flip Horizontal', 'Flip Vertical']);
  assert.ok(commands.some(([id, title, menu]) => id === 'import' && title === 'Import…' && menu === 'File'));
});
