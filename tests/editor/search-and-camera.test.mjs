import test from 'node:test';
import assert from 'node:assert/strict';
import { findText, replaceText } from '../../editor/js/model/text-search.js';
import { zoomAt, fitRect, cameraTransform, MAX_ZOOM } from '../../editor/js/model/camera.js';
import { project } from './helpers.mjs';

const text = (id, value) => ({ id, type: 'text', x: 0, y: 0, width: 10, height: 10, text: value });

test('text search finds every match in reading order, ignoring case', () => {
  const doc = project({ pages: [
    { id: 'p1', nodes: [text('a', 'Plan the plan'), { id: 'r', type: 'rectangle', name: 'plan' }] },
    { id: 'p2', nodes: [text('b', 'PLAN B')] },
  ] });
  assert.deepEqual(findText(doc, 'plan').map((m) => [m.pageId, m.layerId, m.index]), [['p1', 'a', 0], ['p1', 'a', 9], ['p2', 'b', 0]]);
  assert.deepEqual(findText(doc, ''), []);
  assert.equal(findText(doc, 'plan', { limit: 2 }).length, 2);
});

test('replacing text changes only the layers that match and treats the query literally', () => {
  const doc = project({ pages: [{ id: 'p1', nodes: [text('a', 'Cost: $5 (est.)'), text('b', 'other')] }] });
  const next = replaceText(doc, '$5 (est.)', '$6');
  assert.equal(next.pages[0].nodes[0].text, 'Cost: $6');
  assert.equal(next.pages[0].nodes[1], doc.pages[0].nodes[1], 'untouched layers are kept as they were');
  assert.equal(replaceText(doc, 'absent', 'x'), doc);
});

test('zooming keeps the point under the cursor in place and stops at the limits', () => {
  const camera = { zoom: 2, panX: 30, panY: -10 };
  const point = { x: 400, y: 300 };
  const under = { x: (point.x - camera.panX) / camera.zoom, y: (point.y - camera.panY) / camera.zoom };
  const zoomed = zoomAt(camera, 1.5, point.x, point.y);
  assert.ok(Math.abs(zoomed.panX + under.x * zoomed.zoom - point.x) < 1e-3);
  assert.ok(Math.abs(zoomed.panY + under.y * zoomed.zoom - point.y) < 1e-3);
  assert.equal(zoomAt({ zoom: 60, panX: 0, panY: 0 }, 2, 0, 0).zoom, MAX_ZOOM);
  assert.equal(cameraTransform({ zoom: 1, panX: -0, panY: 0 }), 'translate(0 0) scale(1)');
});

test('fitting a rectangle centres it with a margin', () => {
  const camera = fitRect({ x: 100, y: 100, width: 200, height: 100 }, { width: 500, height: 400 }, { margin: 50, maxZoom: 8 });
  assert.deepEqual(camera, { zoom: 2, panX: -150, panY: -100 });
  assert.equal(fitRect(null, { width: 500, height: 400 }), null);
});
