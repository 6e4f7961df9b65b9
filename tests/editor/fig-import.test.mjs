import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { importFig, describeKiwi } from '../../editor/js/model/fig-import.js';
import { listZip, readZipEntry } from '../../editor/js/model/zip-reader.js';
import { counterIds } from '../../editor/js/model/ids.js';
import { serializeProject, parseProject } from '../../editor/js/model/document.js';
import { makeZip, pngHeader, kiwi } from './helpers.mjs';

const note = (doc) => doc.pages[0].nodes[0].text;

test('a zipped design gives its name, a note on its data and its pictures', async () => {
  const bytes = await makeZip({
    'meta.json': JSON.stringify({ file_name: 'Landing page.fig' }),
    'canvas.fig': kiwi(48, [10, 200]),
    'thumbnail.png': pngHeader(400, 300),
    'images/0a1b': pngHeader(2000, 1000),
    'images/readme.txt': 'not a picture',
  }, { deflate: ['meta.json', 'canvas.fig'] });
  const doc = await importFig(bytes, 'Synthetic', counterIds());
  assert.equal(doc.name, 'Landing page');
  const [text, thumb, image] = doc.pages[0].nodes;
  assert.match(text.text, /^Imported from Synthetic\.fig\. Design data version 48, 2 chunks, \d+ bytes\./);
  assert.match(text.text, /not converted/);
  assert.deepEqual([thumb.name, thumb.width, thumb.height], ['Thumbnail', 400, 300]);
  assert.deepEqual([image.name, image.width, image.height], ['0a1b', 800, 400], 'large pictures are scaled down');
  assert.ok(image.image.startsWith('data:image/png;base64,'));
  assert.equal(doc.pages[0].nodes.length, 3, 'entries that are not pictures are left out');
  assert.ok(parseProject(serializeProject(doc), counterIds()).ok, 'the import saves as a valid project');
});

test('bare design data and unreadable archives still import, saying what was found', async () => {
  const bare = await importFig(kiwi(15, [4]), 'Bare', counterIds());
  assert.equal(bare.name, 'Bare');
  assert.match(note(bare), /Design data version 15, 1 chunk, 20 bytes\./);

  const cases = [
    ['only a ZIP signature', new Uint8Array([0x50, 0x4b, 3, 4])],
    ['truncated header', new TextEncoder().encode('fig-kiwi')],
    ['archive whose entry runs past the end', (await makeZip({ 'canvas.fig': kiwi(1, [8]) })).slice(0, 40)],
  ];
  for (const [label, bytes] of cases) {
    const doc = await importFig(bytes, 'Broken', counterIds());
    assert.equal(doc.pages[0].nodes.length, 1, label);
    assert.match(note(doc), /No design data could be read/, label);
  }
});

test('the ZIP reader walks local headers when the directory is missing and caps what it inflates', async () => {
  const bytes = await makeZip({ 'a.txt': 'alpha', 'b.txt': 'x'.repeat(5000) }, { deflate: ['b.txt'], directory: false });
  const entries = listZip(bytes);
  assert.deepEqual(entries.map((e) => e.name), ['a.txt', 'b.txt']);
  assert.equal(new TextDecoder().decode(await readZipEntry(bytes, entries[0], 100)), 'alpha');
  await assert.rejects(readZipEntry(bytes, entries[1], 4999), /too large/);
  assert.equal((await readZipEntry(bytes, entries[1], 5000)).length, 5000);
});

test('archives made by the zip tool are read', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-editor-zip-'));
  try {
    writeFileSync(join(dir, 'meta.json'), JSON.stringify({ file_name: 'From zip.fig', padding: 'y'.repeat(2000) }));
    writeFileSync(join(dir, 'canvas.fig'), kiwi(20, [3, 3, 3]));
    execFileSync('zip', ['-q', '-9', 'design.zip', 'meta.json', 'canvas.fig'], { cwd: dir });
    const doc = await importFig(new Uint8Array(readFileSync(join(dir, 'design.zip'))), 'design', counterIds());
    assert.equal(doc.name, 'From zip');
    assert.match(note(doc), /version 20, 3 chunks/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the design data header lists chunks until one runs past the end', () => {
  const bytes = kiwi(7, [2, 5]);
  assert.deepEqual(describeKiwi(bytes).chunks, [2, 5]);
  assert.deepEqual(describeKiwi(bytes.slice(0, bytes.length - 1)).chunks, [2]);
  assert.equal(describeKiwi(new TextEncoder().encode('fig-kiwX0000')), null);
});
