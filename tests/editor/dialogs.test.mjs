// In-page dialogs: a modal one takes the focus on its first control, keeps
// keys, tool shortcuts and clipboard gestures from the document behind it,
// closes on Escape, gives the focus back, and is reported in the menu state
// so the window disables its editing commands meanwhile.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom, type } from './dom.mjs';
import { connectedPage, editorWith, project } from './helpers.mjs';

installDom();
const { openDialog, askName } = await import('../../editor/js/view/dialogs.js');
const { onModalChange, COMMAND_WAITS, RESTORE_WAITS } = await import('../../editor/js/view/modal.js');
const { bindKeyboard } = await import('../../editor/js/view/keyboard.js');
const { CommandRegistry } = await import('../../editor/js/command-registry.js');
const { editorCommands } = await import('../../editor/js/actions/editor-commands.js');

// A fresh document with the page's key handling, a focusable canvas that has
// the focus, and the dialog flag wired as the page wires it.
function page() {
  installDom();
  const editor = editorWith([]);
  const registry = new CommandRegistry().registerAll(editorCommands(editor));
  const clipboard = [];
  const desktop = { available: true, beginClipboard: (event, id) => clipboard.push(id) };
  bindKeyboard({ editor, registry, desktop, ui: { notify() {} } });
  const stop = onModalChange((shown) => editor.setDialog(shown));
  const canvas = document.body.appendChild(document.createElement('div'));
  canvas.tabIndex = 0;
  canvas.focus();
  return { editor, canvas, clipboard, stop };
}

const about = () => openDialog({ title: 'About Zorla', body: [document.createTextNode('Zorla editor')] });
const key = (target, key, init = {}) => target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
const dialogs = () => document.querySelectorAll('[role=dialog]').length;

test('a modal dialog takes the focus, keeps tool keys from the canvas and is reported while up', () => {
  const { editor, canvas, stop } = page();
  type('o');
  assert.equal(editor.page.nodes.length, 1, 'o on the canvas inserts an ellipse');
  const dialog = about();
  const element = dialog.element;
  assert.equal(element.getAttribute('role'), 'dialog');
  assert.equal(element.getAttribute('aria-modal'), 'true');
  assert.equal(document.activeElement, element.querySelector('[aria-label="Close dialog"]'), 'without controls of its own the close button has the focus');
  assert.equal(editor.documentState().menu.dialog, true);
  type('roltf');
  key(document.body, 'r');
  key(canvas, 'Delete');
  key(canvas, 'ArrowLeft');
  assert.equal(editor.page.nodes.length, 1, 'no tool key reaches the document');
  assert.equal(editor.tool, 'select', 'no tool is picked behind the dialog');
  // Focus sent behind the dialog comes back into it.
  canvas.focus();
  assert.ok(element.contains(document.activeElement), 'the focus stays in the dialog');
  key(document.activeElement, 'Escape');
  assert.equal(dialogs(), 0, 'Escape closes it');
  assert.equal(document.querySelector('.dialog-backdrop'), null);
  assert.equal(document.activeElement, canvas, 'the focus is back where it was');
  assert.equal(editor.documentState().menu.dialog, false);
  type('o');
  assert.equal(editor.page.nodes.length, 2, 'tool keys work again');
  type('r');
  assert.equal(editor.tool, 'rectangle');
  stop();
});

test('the first control takes the focus and Tab goes round the dialog only', () => {
  const { canvas, stop } = page();
  const boxes = ['Show grid', 'Snap to grid'].map((label) => Object.assign(document.createElement('input'), { type: 'checkbox', ariaLabel: label }));
  const dialog = openDialog({ title: 'Preferences', body: boxes });
  assert.equal(document.activeElement, boxes[0]);
  const close = dialog.element.querySelector('[aria-label="Close dialog"]');
  boxes[1].focus();
  key(document.activeElement, 'Tab');
  assert.equal(document.activeElement, close, 'Tab from the last control wraps to the first (the close button)');
  key(document.activeElement, 'Tab', { shiftKey: true });
  assert.equal(document.activeElement, boxes[1], 'Shift+Tab from the first wraps to the last');
  // Escape with the focus on the dialog itself (a click on its text).
  dialog.element.focus();
  key(dialog.element, 'Escape');
  assert.equal(dialogs(), 0);
  assert.equal(document.activeElement, canvas);
  stop();
});

test('a dialog over a dialog: Escape closes the top one, the flag drops with the last', () => {
  const { editor, stop } = page();
  const first = about();
  const firstClose = document.activeElement;
  const second = openDialog({ title: 'Import SVG', body: [Object.assign(document.createElement('button'), { textContent: 'Import' })] });
  assert.equal(document.activeElement.textContent, 'Import');
  key(document.activeElement, 'Escape');
  assert.equal(dialogs(), 1);
  assert.ok(first.element.isConnected && !second.element.isConnected);
  assert.equal(document.activeElement, firstClose, 'the focus goes back to the first dialog');
  assert.equal(editor.dialog, true);
  firstClose.click();
  assert.equal(dialogs(), 0, 'the close button removes the dialog');
  assert.equal(editor.dialog, false);
  stop();
});

test('clipboard gestures outside a field do not reach the page while a dialog is up', () => {
  const { editor, clipboard, stop } = page();
  editor.commit({ ...editor.doc });
  const paste = () => document.body.dispatchEvent(new window.Event('paste', { bubbles: true, cancelable: true }));
  paste();
  assert.deepEqual(clipboard, ['paste'], 'without a dialog the page pastes');
  const dialog = about();
  paste();
  assert.deepEqual(clipboard, ['paste'], 'with one it does not');
  dialog.close();
  stop();
});

test('a text field in a dialog keeps its typing; Enter answers and Escape cancels', async () => {
  const { editor, canvas, stop } = page();
  const named = askName('Rename page', 'One');
  const input = document.activeElement;
  assert.equal(input.getAttribute('aria-label'), 'Name', 'the name field has the focus');
  input.value = '';
  type('rotated');
  assert.equal(editor.page.nodes.length, 0);
  key(input, 'Enter');
  assert.equal(await named, 'rotated');
  const cancelled = askName('Rename page', 'One');
  key(document.activeElement, 'Escape');
  assert.equal(await cancelled, null);
  assert.equal(document.activeElement, canvas);
  stop();
});

test('a dialog that is not modal (Find) is not reported and closes on Escape inside it', () => {
  const { editor, canvas, stop } = page();
  const query = Object.assign(document.createElement('input'), { type: 'search' });
  const find = openDialog({ title: 'Find', modal: false, body: [query] });
  assert.equal(find.element.getAttribute('aria-modal'), 'false');
  assert.equal(document.activeElement, query);
  assert.equal(editor.dialog, false);
  canvas.focus();
  type('o');
  assert.equal(editor.page.nodes.length, 1, 'the canvas keeps its keys beside it');
  query.focus();
  key(query, 'Escape');
  assert.equal(dialogs(), 0);
  stop();
});

// Menus may still send a command, and File > Revert To a version, while a
// dialog is up: the document behind it changes only once it is closed.
test('the window\'s commands and version restores wait for an open dialog, with a notice', async () => {
  for (const request of ['restore-version', 'revert']) {
    installDom();
    const page = await connectedPage({ kind: 'file', raw: JSON.stringify(project()) });
    const dialog = about();
    const restored = page.window.__studioNative(request, JSON.stringify(project({ name: 'Older' })));
    const added = page.window.__studioCommand('page');
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.deepEqual([page.editor.doc.name, page.editor.doc.pages.length], ['Plan', 1], `${request}: nothing changed behind the dialog`);
    assert.deepEqual(page.notices.map((n) => n.text), [RESTORE_WAITS, COMMAND_WAITS]);
    dialog.close();
    assert.equal(await restored, true);
    assert.equal(await added, true);
    assert.deepEqual([page.editor.doc.name, page.editor.doc.pages.length], ['Older', 2], `${request}: both ran, in order, once it closed`);
    // Without a dialog they run at once and say nothing.
    await page.window.__studioCommand('undo');
    assert.equal(page.editor.doc.pages.length, 1);
    assert.equal(page.notices.length, 2);
  }
});
