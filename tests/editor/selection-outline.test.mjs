// The selection outline: two tones (a wide light halo under the thin accent
// line) so it shows on any fill, drawn in its own group so selecting never
// touches the drawing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { installDom, mutations, changesWithin } from './mini-dom.mjs';
import { editorWith, rect } from './helpers.mjs';

installDom();
const { CanvasView } = await import('../../editor/js/view/canvas.js');

const css = readFileSync(new URL('../../editor/css/editor.css', import.meta.url), 'utf8');
// The declarations of the rule for exactly this selector.
function rule(selector) {
  const found = css.match(new RegExp(`^\\${selector} \\{([^}]*)\\}`, 'm'));
  assert.ok(found, `a rule for ${selector}`);
  return Object.fromEntries(found[1].split(';').map((d) => d.split(':').map((p) => p.trim())).filter(([k]) => k));
}

test('each selected layer gets a light halo under an accent line, and the drawing is not touched', () => {
  installDom();
  // The first rectangle is filled with the accent's own blue.
  const editor = editorWith([rect('blue', 10, 20, { fill: '#0a84ff', width: 160, height: 120 }), rect('white', 300, 40, { fill: '#ffffff' }), rect('other', 500, 0)]);
  const area = document.createElement('main');
  document.body.append(area);
  new CanvasView(area, editor);
  const content = area.querySelector('.canvas-content');
  const outlines = area.querySelector('.canvas-selection');
  const drawing = content.innerHTML;

  const from = mutations.length;
  editor.select(['blue', 'white']);
  assert.equal(changesWithin(content, from), 0, 'selecting leaves the drawing alone');
  assert.equal(content.innerHTML, drawing);
  const shapes = outlines.children.map((node) => [node.getAttribute('class'), ...['x', 'y', 'width', 'height'].map((a) => Number(node.getAttribute(a)))]);
  assert.deepEqual(shapes, [
    ['selection-halo', 10, 20, 160, 120], ['selection-box', 10, 20, 160, 120],
    ['selection-halo', 300, 40, 10, 10], ['selection-box', 300, 40, 10, 10],
  ], 'the halo comes first, under the line, on the layer\'s bounds');
  for (const node of outlines.children) assert.equal(node.getAttribute('vector-effect'), 'non-scaling-stroke', 'the outline keeps its width at any zoom');

  const halo = rule('.selection-halo');
  const line = rule('.selection-box');
  assert.equal(halo.stroke, '#ffffff', 'the halo is light');
  assert.equal(line.stroke, 'var(--accent)', 'the line is the accent');
  assert.ok(Number(halo['stroke-width']) >= Number(line['stroke-width']) + 2, 'the halo shows at least a pixel either side of the line');
  assert.equal(halo.fill, 'none');
  assert.equal(line.fill, 'none');

  const again = mutations.length;
  editor.select([]);
  assert.equal(outlines.children.length, 0, 'deselecting removes the outlines');
  assert.equal(changesWithin(content, again), 0);
});
