// The outside automation tool, run as the integration self-test runs it: a
// separate node process over a project file in a private folder.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseProject } from '../../editor/js/model/document.js';

const tool = fileURLToPath(new URL('../../tools/automation/automation.mjs', import.meta.url));
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

const OPERATIONS = '[{"op":"rename_document","name":"Written by MCP"},{"op":"create_node","pageId":"integration-page",'
  + '"id":"from-mcp","type":"rectangle","properties":{"name":"From MCP","x":40,"y":300,"width":90,"height":60}}]';

const PROJECT = JSON.stringify({
  format: 'tessaron-ui', version: 2, id: 'native-integration', name: 'Integration', colors: [],
  pages: [{ id: 'integration-page', name: 'Artwork', comments: [],
    nodes: [{ id: 'integration-a', type: 'rectangle', name: 'Card A', x: 100, y: 100, width: 200, height: 100 }] }],
});

function folder(t) {
  const dir = mkdtempSync(join(tmpdir(), 'zorla-automation-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const project = join(dir, 'Integration.ixa');
  writeFileSync(project, PROJECT, { mode: 0o644 });
  return { dir, project };
}

function run(project, args, input = '') {
  const result = spawnSync('node', [tool, '--project', project, ...args], { input, encoding: 'utf8' });
  return { status: result.status, out: result.stdout, err: result.stderr };
}

function failsWithOneLine(result, pattern) {
  assert.equal(result.status, 1);
  assert.equal(result.out, '');
  assert.match(result.err, pattern);
  assert.equal(result.err.split('\n').length, 2, `one line: ${result.err}`);
}

test('inspect answers the SHA-256 of the file and apply writes the rename and a full layer', (t) => {
  const { dir, project } = folder(t);
  const inspected = run(project, ['inspect']);
  assert.equal(inspected.status, 0, inspected.err);
  assert.deepEqual(JSON.parse(inspected.out), { revision: sha(PROJECT) });

  const inodeBefore = statSync(project).ino;
  const applied = run(project, ['apply', '--revision', sha(PROJECT)], OPERATIONS);
  assert.equal(applied.status, 0, applied.err);
  const bytes = readFileSync(project);
  assert.deepEqual(JSON.parse(applied.out), { revision: sha(bytes) });
  assert.notEqual(statSync(project).ino, inodeBefore, 'replaced by a rename, not written in place');
  assert.equal(statSync(project).mode & 0o777, 0o644, 'keeps the project\'s permissions');

  const doc = JSON.parse(bytes);
  assert.equal(doc.name, 'Written by MCP');
  assert.equal(doc.id, 'native-integration');
  assert.deepEqual(doc.colors, []);
  const layers = doc.pages[0].nodes;
  assert.deepEqual(layers.map((l) => l.id), ['integration-a', 'from-mcp']);
  const added = layers[1];
  assert.deepEqual([added.type, added.name, added.x, added.y, added.width, added.height],
    ['rectangle', 'From MCP', 40, 300, 90, 60]);
  assert.equal(Object.keys(added).length, 36, 'every key a layer carries');
  assert.equal(added.parentId, null);

  // The page takes the written file as it is: same ids, nothing renamed.
  const parsed = parseProject(bytes.toString('utf8'), { page: () => 'new-page', layer: () => 'new-layer' });
  assert.ok(parsed.ok, parsed.error);
  assert.equal(parsed.doc.pages[0].nodes[1].id, 'from-mcp');

  // The lock is gone and no temporary file is left.
  assert.deepEqual(readdirSync(dir), ['Integration.ixa']);
});

test('a stale revision, a held lock or a bad operation exits 1 and leaves the file alone', (t) => {
  const { dir, project } = folder(t);
  const lock = `${project}.tessaron-mcp.lock`;
  const cases = [
    { name: 'stale revision', args: ['apply', '--revision', sha('something else')], input: OPERATIONS, error: /changed since revision/ },
    { name: 'held lock', lockHeld: true, args: ['apply', '--revision', sha(PROJECT)], input: OPERATIONS, error: /held by another writer/ },
    { name: 'lock replaced by a link', lockLink: true, args: ['apply', '--revision', sha(PROJECT)], input: OPERATIONS, error: /held by another writer/ },
    { name: 'no revision', args: ['apply'], input: OPERATIONS, error: /needs --revision/ },
    { name: 'operations not JSON', args: ['apply', '--revision', sha(PROJECT)], input: '[{', error: /not JSON/ },
    { name: 'unknown operation', args: ['apply', '--revision', sha(PROJECT)], input: '[{"op":"delete_everything"}]', error: /unknown operation/ },
    { name: 'no such page', args: ['apply', '--revision', sha(PROJECT)],
      input: '[{"op":"rename_document","name":"X"},{"op":"create_node","pageId":"nope","id":"n","type":"rectangle"}]', error: /no page/ },
    { name: 'duplicate layer id', args: ['apply', '--revision', sha(PROJECT)],
      input: '[{"op":"create_node","pageId":"integration-page","id":"integration-a","type":"rectangle"}]', error: /exists already/ },
    { name: 'property of the wrong type', args: ['apply', '--revision', sha(PROJECT)],
      input: '[{"op":"create_node","pageId":"integration-page","id":"n","type":"rectangle","properties":{"x":"40"}}]', error: /must be a number/ },
    { name: 'unknown verb', args: ['erase'], input: '', error: /unknown verb/ },
  ];
  for (const c of cases) {
    if (c.lockHeld) writeFileSync(lock, 'held by writer');
    if (c.lockLink) symlinkSync(join(dir, 'nowhere'), lock);
    const result = run(project, c.args, c.input);
    failsWithOneLine(result, c.error);
    assert.equal(readFileSync(project, 'utf8'), PROJECT, c.name);
    if (c.lockHeld) {
      assert.equal(readFileSync(lock, 'utf8'), 'held by writer', `${c.name}: another writer's lock stays`);
      rmSync(lock);
    } else if (c.lockLink) {
      rmSync(lock);
    } else {
      assert.equal(existsSync(lock), false, `${c.name}: no lock left behind`);
    }
    assert.equal(existsSync(join(dir, 'nowhere')), false, c.name);
  }
});

test('inspect refuses what is not a readable regular project file', (t) => {
  const { dir, project } = folder(t);
  failsWithOneLine(run(join(dir, 'missing.ixa'), ['inspect']), /cannot be read: ENOENT/);
  symlinkSync(project, join(dir, 'link.ixa'));
  failsWithOneLine(run(join(dir, 'link.ixa'), ['inspect']), /cannot be read: ELOOP/);
  failsWithOneLine(run(dir, ['inspect']), /not a regular file/);
});

test('live summarises the shared context and refuses a missing or foreign sidecar', (t) => {
  const { dir, project } = folder(t);
  const sidecar = `${project}.tessaron-live.json`;
  failsWithOneLine(run(project, ['live']), /No live context/);

  writeFileSync(sidecar, JSON.stringify({ format: 'other-tool', version: 1 }));
  failsWithOneLine(run(project, ['live']), /not a Zorla live context/);

  rmSync(sidecar);
  writeFileSync(join(dir, 'elsewhere.json'), '{}');
  symlinkSync(join(dir, 'elsewhere.json'), sidecar);
  failsWithOneLine(run(project, ['live']), /not a regular file/);

  rmSync(sidecar);
  const context = { format: 'zorla-live-context', version: 1, pid: 7, documentId: 'native-integration',
    selection: ['integration-a', 'from-mcp'], dirty: false, savedRevision: sha(PROJECT),
    screenshot: { mime: 'image/png', width: 640, height: 400, data: 'iVBORw0KGgo=' } };
  writeFileSync(sidecar, JSON.stringify(context));
  let live = run(project, ['live']);
  assert.equal(live.status, 0, live.err);
  assert.deepEqual(JSON.parse(live.out), { selectionCount: 2, matchesSavedFile: true, screenshot: { width: 640, height: 400 } });

  // A project saved since, and a context without a screenshot.
  writeFileSync(project, `${PROJECT} `);
  writeFileSync(sidecar, JSON.stringify({ ...context, selection: [], screenshot: null }));
  live = run(project, ['live']);
  assert.equal(live.status, 0, live.err);
  assert.deepEqual(JSON.parse(live.out), { selectionCount: 0, matchesSavedFile: false, screenshot: null });
});
