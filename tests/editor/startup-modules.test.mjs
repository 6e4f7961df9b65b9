// What the page loads before its first paint: the static import graph of
// main.js. Exporters, importers, dialogs and the picture renderer load when
// first used, so they must stay out of it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const editor = resolve(dirname(fileURLToPath(import.meta.url)), '../../editor');

// Static imports only: `import ... from '...'` and bare `import '...'`, not `import(...)`.
function staticGraph(entry) {
  const seen = new Set();
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    const source = readFileSync(file, 'utf8');
    for (const m of source.matchAll(/^\s*import\s+(?:[^'"();]*?\s+from\s+)?['"]([^'"]+)['"]/gm)) visit(resolve(dirname(file), m[1]));
  };
  visit(entry);
  return [...seen].map((file) => relative(editor, file)).sort();
}

test('the first paint loads no exporter, importer, dialog or picture renderer', () => {
  const graph = staticGraph(resolve(editor, 'js/main.js'));
  assert.ok(graph.includes('js/view/canvas.js') && graph.includes('js/model/editor.js'), `the walk finds the views: ${graph}`);
  const deferred = ['js/export/pdf.js', 'js/model/fig-import.js', 'js/model/zip-reader.js', 'js/view/dialogs.js',
    'js/export/raster.js', 'js/view/export-dialog.js', 'js/view/svg-import-dialog.js', 'js/view/motion-timeline.js',
    'js/export/video/animation-export.js'];
  assert.deepEqual(graph.filter((file) => deferred.includes(file)), []);
});
