// Dark appearance changes the chrome, not the document: the canvas keeps the
// page's own colour, so default-coloured text stays readable on it, and the
// marks drawn over the page keep their colours.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { installDom } from './dom.mjs';
import { editorWith } from './helpers.mjs';

installDom();
const { CanvasView } = await import('../../editor/js/view/canvas.js');
const { createLayer } = await import('../../editor/js/model/layers.js');

const css = readFileSync(new URL('../../editor/css/editor.css', import.meta.url), 'utf8');
// The declarations of the top-level rule for exactly this selector.
function rule(selector) {
  const found = css.match(new RegExp(`^${selector.replace(/[.:]/g, '\\$&')} \\{([^}]*)\\}`, 'm'));
  assert.ok(found, `a rule for ${selector}`);
  return Object.fromEntries(found[1].split(';').map((d) => d.split(/:(.*)/s).map((p) => p.trim())).filter(([k]) => k));
}

// A property of the canvas as the cascade gives it in one appearance: the
// theme's custom properties, then the canvas's own and its backdrop's.
function onCanvas(property, dark) {
  const vars = { ...rule(':root'), ...(dark ? rule(':root.theme-dark') : {}), ...rule('.canvas'), ...rule('.canvas-backdrop') };
  const resolve = (value) => value.replace(/var\((--[\w-]+)\)/g, (_, name) => resolve(vars[name]));
  return resolve(vars[property]);
}

function luminance(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
    .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

test('the canvas keeps its page colour and its marks\' colours in dark appearance, while the chrome changes', () => {
  assert.notEqual(onCanvas('--bg', true), onCanvas('--bg', false), 'dark changes the chrome');
  const light = onCanvas('background-color', false);
  assert.match(light, /^#[0-9a-f]{6}$/);
  assert.equal(onCanvas('background-color', true), light, 'the page colour does not follow the theme');
  assert.equal(onCanvas('--muted', true), onCanvas('--muted', false), 'grid and frame names keep their colour on the page');
});

test('text drawn in its default colour stays readable on the canvas in dark appearance; a page\'s own background is kept', () => {
  installDom();
  globalThis.ResizeObserver = class { observe() {} };
  document.documentElement.classList.add('theme-dark');
  const editor = editorWith([]);
  const page = editor.page;
  const text = createLayer('text', { id: 'text', page, x: 0, y: 0 });
  const { fill, ...bare } = text;
  editor.commit({ ...editor.doc, pages: [{ ...page, nodes: [text, { ...bare, id: 'bare' }] }] });
  const area = document.body.appendChild(document.createElement('main'));
  new CanvasView(area, editor);
  const backdrop = area.querySelector('.canvas-backdrop');
  assert.equal(backdrop.style.backgroundColor, '', 'a page without a background shows the canvas\'s own colour');
  const background = onCanvas('background-color', true);
  const fills = [...area.querySelectorAll('.canvas-content text')].map((node) => node.getAttribute('fill'));
  assert.deepEqual(fills, [fill, '#000000'], 'text colours are the document\'s, never the theme\'s');
  for (const colour of fills) assert.ok(contrast(colour, background) >= 4.5, `${colour} on ${background}`);

  editor.commit({ ...editor.doc, pages: [{ ...editor.page, background: { color: '#202020' } }] });
  assert.equal(backdrop.style.backgroundColor, 'rgb(32, 32, 32)', 'a page with a background of its own keeps it');
});
