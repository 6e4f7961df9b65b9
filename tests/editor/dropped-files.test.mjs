import test from 'node:test';
import assert from 'node:assert/strict';
import { connectedPage, project, rect } from './helpers.mjs';
import { bytesToBase64 } from '../../editor/js/model/base64.js';
import { viewCentre } from '../../editor/js/actions/editor-commands.js';

// The header of a PNG of the given size: enough for its size to be read.
function png(width, height) {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return bytesToBase64(bytes);
}

const fileBoot = () => ({ kind: 'file', raw: JSON.stringify(project({ pages: [{ id: 'p1', name: 'One', nodes: [rect('a', 0, 0)] }] })) });

test('dropped pictures become layers at the drop point in one step; other files are named in a notice', async () => {
  const page = await connectedPage(fileBoot());
  const drop = {
    x: 300,
    y: 200,
    files: [
      { name: 'photo.png', type: 'image/png', data: png(64, 48) },
      { name: 'notes.txt', type: 'text/plain', data: 'aGk=' },
      { name: 'Second.shot.png', type: 'image/png', data: png(10, 10) },
      { name: 'huge.png', error: 'The file is too large to import.' },
      { name: 'broken.png', type: 'image/png', data: 'AAAA' },
    ],
  };
  assert.equal(await page.window.__studioNative('drop-files', drop), 2);
  const nodes = page.editor.page.nodes;
  assert.deepEqual(nodes.map((n) => n.id === 'a' ? 'a' : [n.type, n.name, n.x, n.y, n.width, n.height]), [
    'a',
    ['image', 'photo.png', 268, 176, 64, 48],
    ['image', 'Second.shot.png', 319, 219, 10, 10],
  ]);
  assert.ok(nodes[1].image.startsWith('data:image/png;base64,'));
  assert.deepEqual(page.editor.selection, [nodes[1].id, nodes[2].id]);
  assert.deepEqual(page.notices, [{
    text: 'Not imported: notes.txt (only images, PDF and Sketch files can be imported), huge.png (The file is too large to import.), broken.png (not a readable image)',
    error: true,
  }]);

  await page.window.__studioCommand('undo');
  assert.deepEqual(page.editor.page.nodes.map((n) => n.id), ['a']);
});

test('files from the import panel come without a point and land in the middle of the view', async () => {
  const page = await connectedPage(fileBoot());
  const centre = viewCentre(page.editor);
  assert.equal(await page.window.__studioNative('drop-files', { files: [{ name: 'photo.png', type: 'image/png', data: png(64, 48) }] }), 1);
  const placed = page.editor.page.nodes.at(-1);
  assert.deepEqual([placed.name, placed.x, placed.y], ['photo.png', Math.round(centre.x - 32), Math.round(centre.y - 24)]);
});

test('a drop that mixes a project with other files opens and imports nothing', async () => {
  for (const name of ['Plan.ixa', 'design.FIG']) {
    const page = await connectedPage(fileBoot());
    const count = await page.window.__studioNative('drop-files', {
      x: 0, y: 0, files: [{ name: 'photo.png', type: 'image/png', data: png(4, 4) }, { name, type: 'application/octet-stream', data: '' }],
    });
    assert.equal(count, 0, name);
    assert.deepEqual(page.editor.page.nodes.map((n) => n.id), ['a'], name);
    assert.equal(page.notices.length, 1, name);
    assert.match(page.notices[0].text, /one project/, name);
  }
});

test('a drop without usable files changes nothing', async () => {
  const page = await connectedPage(fileBoot());
  assert.equal(await page.window.__studioNative('drop-files', null), 0);
  assert.equal(await page.window.__studioNative('drop-files', { files: 'x' }), 0);
  assert.deepEqual(page.editor.page.nodes.map((n) => n.id), ['a']);
  assert.deepEqual(page.notices, []);
});

test('a dropped SVG goes through the import review: editable layers at the point, or nothing when cancelled', async () => {
  const page = await connectedPage(fileBoot());
  const svg = "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40'><rect width='60' height='40' fill='#123456'/></svg>";
  const drop = { x: 300, y: 200, files: [{ name: 'Vector.svg', type: 'image/svg+xml', data: bytesToBase64(new TextEncoder().encode(svg)) }] };
  assert.equal(await page.window.__studioNative('drop-files', drop), 0, 'cancelled');
  assert.deepEqual(page.ui.reviewed, [svg]);
  assert.deepEqual(page.editor.page.nodes.map((n) => n.id), ['a']);

  page.ui.svgChoice = { editable: true, shapes: [{ type: 'rectangle', x: 0, y: 0, width: 60, height: 40, fill: '#123456' }] };
  assert.equal(await page.window.__studioNative('drop-files', drop), 1);
  const added = page.editor.page.nodes.at(-1);
  assert.deepEqual([added.type, added.x, added.y, added.width, added.height, added.fill], ['rectangle', 270, 180, 60, 40, '#123456']);
  await page.window.__studioCommand('undo');
  assert.deepEqual(page.editor.page.nodes.map((n) => n.id), ['a'], 'one step');
});
