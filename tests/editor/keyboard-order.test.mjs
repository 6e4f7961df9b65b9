// The keyboard's path past the canvas: the zoom footer's field and buttons,
// then the properties' fields before the arrange bar's many buttons.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { editorWith, rect } from './helpers.mjs';

installDom();
const { zoomFooter } = await import('../../editor/js/view/zoom-footer.js');
const { Inspector } = await import('../../editor/js/view/inspector.js');
const { CommandRegistry } = await import('../../editor/js/command-registry.js');

const controls = (root) => [...root.querySelectorAll('input,button,select,textarea')];

test('the zoom field shows the camera as a percent and sets it; the buttons step it', async () => {
  document.body.replaceChildren();
  const page = { editor: editorWith() };
  const footer = document.createElement('footer');
  document.body.append(footer);
  zoomFooter(footer, page.editor);
  const field = footer.querySelector('[aria-label="Canvas zoom"]');
  assert.equal(field.value, String(Math.round(page.editor.camera.zoom * 100)));

  const cases = [['200', 2], ['37.5', 0.375], ['', 0.375], ['-5', 0.375], ['abc', 0.375]];
  for (const [typed, zoom] of cases) {
    field.value = typed;
    field.dispatchEvent(new window.Event('change'));
    assert.equal(page.editor.camera.zoom, zoom, typed);
    assert.equal(field.value, String(Math.round(zoom * 100)), `the field shows the zoom after ${JSON.stringify(typed)}`);
  }
  footer.querySelector('[aria-label="Zoom the canvas in"]').click();
  assert.equal(page.editor.camera.zoom, 0.375 * 1.25);
  assert.equal(field.value, String(Math.round(0.375 * 1.25 * 100)));
  footer.querySelector('[aria-label="Zoom the canvas out"]').click();
  assert.equal(page.editor.camera.zoom, 0.375);
});

test('a selected layer\'s fields come before the arrange bar in the focus order, and with nothing selected too', async () => {
  document.body.replaceChildren();
  const page = { editor: editorWith([rect('card', 10, 10)]) };
  const panel = document.createElement('aside');
  document.body.append(panel);
  new Inspector(panel, page.editor, new CommandRegistry());
  const first = page.editor.page.nodes[0];
  assert.ok(first, 'the new document has a layer to select');
  for (const select of [[], [first.id]]) {
    page.editor.select(select);
    const order = controls(panel);
    const bar = panel.querySelector('.arrange-bar');
    assert.ok(bar && order.length > 0);
    assert.equal(order[0].tagName, 'INPUT', JSON.stringify(select));
    const firstInBar = order.findIndex((e) => bar.contains(e));
    const lastField = order.findLastIndex((e) => !bar.contains(e));
    assert.ok(firstInBar > lastField, 'every field precedes the bar: ' + order.map((e) => e.getAttribute('aria-label') ?? e.textContent).join(','));
  }
});
