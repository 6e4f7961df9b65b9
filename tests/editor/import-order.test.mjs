// The page reads one way: model/ -> export/ -> actions/ -> view/ -> the entry
// modules, capability folders with their model half just above export/ and
// their view half beside view/ (tests/editor/import-graph.mjs), and no two
// modules import each other, even around a circle.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { JS, VIEW_HALF, circles, importEdges, isUpward, rankOf, startupModules } from './import-graph.mjs';

const edges = importEdges();

test('every module and every import it makes has a place in the order', () => {
  assert.ok(edges.length > 300, `the walk finds the page's imports: ${edges.length}`);
  const unplaced = [...new Set(edges.flatMap(({ from, to }) => [from, to]))].filter((file) => rankOf(file) === undefined);
  assert.deepEqual(unplaced, []);
  assert.deepEqual(edges.filter(({ to }) => !existsSync(join(JS, to))), [], 'every import names a module that exists');
  assert.deepEqual([...VIEW_HALF].filter((file) => !existsSync(join(JS, file))), [], 'the view halves listed exist');
});

test('no module imports upward', () => {
  assert.deepEqual(edges.filter(isUpward).map(({ from, to }) => `${from} -> ${to}`), []);
});

test('no modules import each other', () => {
  assert.deepEqual(circles(edges), []);
});

test('the order check sees upward imports and circles', () => {
  const made = [
    { from: 'model/shapes.js', to: 'widgets/widget-overlay.js' },
    { from: 'export/svg.js', to: 'paint/shader-mesh.js' },
    { from: 'paint/shader-mesh.js', to: 'view/dom.js' },
    { from: 'actions/files.js', to: 'view/ui.js' },
    { from: 'view/ui.js', to: 'boot.js' },
  ];
  assert.deepEqual(made.filter(isUpward), made);
  const sideways = [
    { from: 'widgets/widget-overlay.js', to: 'view/dom.js' },
    { from: 'actions/editor-commands.js', to: 'paint/shader-mesh.js' },
    { from: 'workers/pdf/images.js', to: 'export/png.js' },
    { from: 'view/canvas.js', to: 'marks.js' },
  ];
  assert.deepEqual(sideways.filter(isUpward), []);
  assert.deepEqual(circles([{ from: 'a', to: 'b' }, { from: 'b', to: 'c' }, { from: 'c', to: 'a' }, { from: 'c', to: 'd' }]), [['a', 'b', 'c']]);
});

// index.html names every module the entry reaches through static imports, so
// the engine fetches them all at once instead of a level of imports at a time.
test('the page preloads exactly the modules its entry imports before it runs', () => {
  const html = readFileSync(join(JS, '..', 'index.html'), 'utf8');
  const listed = [...html.matchAll(/<link rel="modulepreload" href="js\/([^"]+)">/g)].map((m) => m[1]);
  const needed = startupModules(edges);
  assert.ok(needed.includes('boot.js') && needed.length > 50, `the walk reaches the startup modules: ${needed.length}`);
  assert.deepEqual(listed.filter((file) => !needed.includes(file)), [], 'preloaded but not imported at startup (node tests/editor/import-graph.mjs --preload)');
  assert.deepEqual(needed.filter((file) => !listed.includes(file)), [], 'imported at startup but not preloaded (node tests/editor/import-graph.mjs --preload)');
  // Modules loaded only when asked for (import()) stay out of the start.
  const later = edges.filter(({ dynamic }) => dynamic).map(({ to }) => to).filter((file) => !needed.includes(file));
  assert.ok(later.length > 0 && later.every((file) => !listed.includes(file)));
});
