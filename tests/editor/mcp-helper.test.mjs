import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const editor = fileURLToPath(new URL('../../editor/', import.meta.url));
const reader = join(editor, 'tools/mcp-helper/read-live-context.mjs');

test('the bundled archive holds the current helper sources', () => {
  const listing = execFileSync('unzip', ['-Z1', join(editor, 'tessaron-mcp.zip')], { encoding: 'utf8' }).trim().split('\n');
  assert.deepEqual(listing, ['tessaron-mcp/README.md', 'tessaron-mcp/read-live-context.mjs']);
  for (const name of ['README.md', 'read-live-context.mjs']) {
    const packed = execFileSync('unzip', ['-p', join(editor, 'tessaron-mcp.zip'), `tessaron-mcp/${name}`]);
    assert.ok(packed.equals(readFileSync(join(editor, 'tools/mcp-helper', name))), `${name} is stale: run editor/tools/make-mcp-zip.sh`);
  }
});

test('the helper summarises a live context and saves its artwork', () => {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-mcp-helper-'));
  try {
    const project = join(dir, 'Board.ixa');
    const bytes = Buffer.from('{"format":"tessaron-ui","version":2,"id":"d1","pages":[]}');
    writeFileSync(project, bytes);
    const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    writeFileSync(`${project}.tessaron-live.json`, JSON.stringify({
      format: 'zorla-live-context', version: 1, pid: 42, documentId: 'd1', documentName: 'Board', pageId: 'p', pageName: 'Home',
      selection: ['a'], dirty: true, viewport: { zoom: 1, panX: 0, panY: 0 },
      artwork: { mime: 'image/png', width: 3, height: 2, scope: 'selection', data: png.toString('base64') },
      savedRevision: createHash('sha256').update(bytes).digest('hex'), capturedAt: '2024-01-01T00:00:00Z', screenshot: null,
    }));
    writeFileSync(`${project}.tessaron-mcp.lock`, '{"pid":1,"writer":"Zorla"}');
    const out = join(dir, 'art.png');
    const summary = JSON.parse(execFileSync('node', [reader, project, '--artwork', out], { encoding: 'utf8' }));
    assert.deepEqual([summary.documentName, summary.selection, summary.dirty, summary.matchesSavedFile, summary.writerHoldsLock],
      ['Board', ['a'], true, true, true]);
    assert.deepEqual(summary.artwork, { scope: 'selection', width: 3, height: 2 });
    assert.ok(readFileSync(out).equals(png));

    writeFileSync(project, 'changed');
    assert.equal(JSON.parse(execFileSync('node', [reader, project], { encoding: 'utf8' })).matchesSavedFile, false);
    const noScreenshot = spawnSync('node', [reader, project, '--screenshot', out], { encoding: 'utf8' });
    assert.equal(noScreenshot.status, 1);
    assert.match(noScreenshot.stderr, /no screenshot/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the helper refuses a missing context, a link in its place and a foreign file', () => {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-mcp-helper-'));
  try {
    const project = join(dir, 'Board.ixa');
    const run = () => spawnSync('node', [reader, project], { encoding: 'utf8' });
    assert.match(run().stderr, /No live context/);
    writeFileSync(join(dir, 'elsewhere.json'), '{}');
    symlinkSync(join(dir, 'elsewhere.json'), `${project}.tessaron-live.json`);
    assert.match(run().stderr, /not a regular file/);
    rmSync(`${project}.tessaron-live.json`);
    writeFileSync(`${project}.tessaron-live.json`, '{"format":"other","version":1}');
    const result = run();
    assert.equal(result.status, 1);
    assert.match(result.stderr, /not a Zorla live context/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
