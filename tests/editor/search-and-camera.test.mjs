import test from 'node:test';
import assert from 'node:assert/strict';
import { findText, replaceText } from '../../editor/js/model/text-search.js';
import { zoomAt, fitRect, cameraTransform, glideStep, MAX_ZOOM, MIN_ZOOM, Pinch } from '../../editor/js/model/camera.js';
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

test('a pinch zooms by each change\'s ratio about its point and skips scales that are not finite and above 0', () => {
  const pinch = new Pinch();
  let camera = { zoom: 1, panX: 0, panY: 0 };
  pinch.start(1);
  camera = pinch.change(camera, 1.5, 300, 200);
  camera = pinch.change(camera, 2, 300, 200);
  assert.deepEqual(camera, { zoom: 2, panX: -300, panY: -200 }, 'twice as large, (300, 200) kept in place');

  pinch.end();
  pinch.start(1);
  camera = pinch.change(camera, 1e-9, 300, 200);
  assert.equal(camera.zoom, MIN_ZOOM);
  for (const scale of [NaN, Infinity, -Infinity, 0, -2, undefined, '2']) {
    assert.equal(pinch.change(camera, scale, 300, 200), camera, String(scale));
  }
  assert.equal(pinch.change(camera, 2, NaN, 200), camera, 'a point that is not finite');
  assert.doesNotMatch(cameraTransform(camera), /NaN|Infinity/);
  // The ratio is taken to the last usable scale, not to the skipped ones.
  assert.equal(pinch.change(camera, 2e-9, 0, 0).zoom, MIN_ZOOM * 2);

  const unstarted = new Pinch();
  assert.equal(unstarted.change({ zoom: 1, panX: 0, panY: 0 }, 3, 0, 0).zoom, 3, 'a change without a start counts from 1');
});

test('fitting a rectangle centres it with a margin', () => {
  const camera = fitRect({ x: 100, y: 100, width: 200, height: 100 }, { width: 500, height: 400 }, { margin: 50, maxZoom: 8 });
  assert.deepEqual(camera, { zoom: 2, panX: -150, panY: -100 });
  assert.equal(fitRect(null, { width: 500, height: 400 }), null);
});

test('a wheel glide eases in steps under the jump limit and ends exactly on its target', () => {
  const cases = [
    { from: { zoom: 1, panX: 0, panY: 0 }, to: zoomAt({ zoom: 1, panX: 0, panY: 0 }, 1.01, 300, 200) },
    { from: { zoom: 0.5, panX: 40, panY: -20 }, to: zoomAt({ zoom: 0.5, panX: 40, panY: -20 }, 40, 10, 700) },
    { from: { zoom: 2, panX: 5, panY: 5 }, to: zoomAt(zoomAt({ zoom: 2, panX: 5, panY: 5 }, 0.8, 100, 100), 0.8, 600, 20) },
    { from: { zoom: 1, panX: 0, panY: 0 }, to: { zoom: 1, panX: 90, panY: -30 } },
  ];
  for (const { from, to } of cases) {
    let camera = from;
    const zooms = [camera.zoom];
    for (let frame = 0; frame < 500 && camera !== to; frame += 1) {
      camera = glideStep(camera, to);
      zooms.push(camera.zoom);
    }
    assert.equal(camera, to, `glide from ${JSON.stringify(from)} reaches ${JSON.stringify(to)}`);
    for (let i = 1; i < zooms.length; i += 1) {
      assert.ok(Math.max(zooms[i] / zooms[i - 1], zooms[i - 1] / zooms[i]) < 1.08, `step ${i} of ${JSON.stringify(to)}`);
    }
  }
  // A small notch still takes many frames, so the view shows it moving.
  const notch = zoomAt({ zoom: 1, panX: 0, panY: 0 }, 1.01, 300, 200);
  let camera = { zoom: 1, panX: 0, panY: 0 };
  const seen = new Set();
  while (camera !== notch) { camera = glideStep(camera, notch); seen.add(JSON.stringify(camera)); }
  assert.ok(seen.size > 5, `${seen.size} frames`);
});
