// The page reads one way: model/ -> export/ -> actions/ -> view/ -> the entry
// modules, capability folders with their model half just above export/ and
// their view half beside view/ (tests/editor/import-graph.mjs), and no two
// modules import each other, even around a circle.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { JS, VIEW_HALF, joinedModules, circles, importEdges, isUpward, rankOf } from './import-graph.mjs';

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

// The build joins main.js and everything it imports into js/joined/, two
// folders deep as the modules are: a file a joined module finds through
// import.meta.url must be found from there too.
test('the files the joined modules find beside them are the same from where they are joined', () => {
  const html = readFileSync(join(JS, '..', 'index.html'), 'utf8');
  assert.match(html, /<script type="module" src="js\/joined\/main\.js"><\/script>/);
  const joined = joinedModules(edges);
  assert.ok(joined.includes('view/canvas.js') && joined.includes('export/pdf.js'), `the walk reaches imported and imported-later modules: ${joined.length}`);
  const found = joined.flatMap((file) => [...readFileSync(join(JS, file), 'utf8').matchAll(/new URL\(\s*(['"`])([^'"`]+)\1\s*,\s*import\.meta\.url/g)]
    .map((m) => ({ file, path: m[2] })));
  assert.ok(found.length >= 8, `the walk finds the files modules look up: ${found.length}`);
  const at = (base, path) => new URL(path, `http://page/js/${base}`).href;
  assert.deepEqual(found.filter(({ file, path }) => at(file, path) !== at('joined/main.js', path)).map(({ file, path }) => `${file}: ${path}`), []);
  // What the check catches: a module at the top of js/ looking one folder up.
  assert.notEqual(at('boot.js', '../fonts/'), at('joined/main.js', '../fonts/'));
});
