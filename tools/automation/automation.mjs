#!/usr/bin/env node
// A small outside tool that works on Zorla projects the way local MCP tools
// do: it reads a project's revision, applies edits under the project's lock
// file and reads the live context a Zorla window shares beside the project.
//
//   node automation.mjs --project P inspect
//   node automation.mjs --project P apply --revision R   < operations.json
//   node automation.mjs --project P live
//
// Each verb prints one JSON object on success; a failure prints one line on
// standard error and exits with status 1. Node 18 or later, built-in modules
// only.

import { createHash, randomUUID } from 'node:crypto';
import {
  closeSync, constants, fchmodSync, fstatSync, fsyncSync, lstatSync, openSync, readSync, renameSync, unlinkSync, writeSync,
} from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { LiveContextError, readFileBounded, readLiveContext } from '../../editor/tools/mcp-helper/read-live-context.mjs';

// The project bound the application reads within, and the bound of the
// operations given on standard input.
const PROJECT_LIMIT = 49_999_999;
const INPUT_LIMIT = 1_000_000;
const MAX_OPERATIONS = 1000;
const MAX_NAME_BYTES = 512;
const MAX_TEXT_CHARS = 100_000;
const LOCK_SUFFIX = '.tessaron-mcp.lock';

class ToolError extends Error {}

const fail = (message) => { throw new ToolError(message); };

// The project read within its bound; the reasons it cannot be read become
// the tool's failure line.
function readProject(path) {
  try {
    return readFileBounded(path, PROJECT_LIMIT);
  } catch (error) {
    if (error instanceof LiveContextError) fail(error.message);
    return fail(`${path} cannot be read: ${error.code ?? error.message}`);
  }
}

// Standard input whole, refused beyond `limit`.
function readAll(fd, limit, what) {
  const chunks = [];
  let total = 0;
  const chunk = Buffer.alloc(65536);
  for (;;) {
    const n = readSync(fd, chunk, 0, chunk.length, null);
    if (n === 0) break;
    total += n;
    if (total > limit) fail(`${what} is larger than ${limit} bytes`);
    chunks.push(Buffer.from(chunk.subarray(0, n)));
  }
  return Buffer.concat(chunks, total);
}

const revisionOf = (bytes) => createHash('sha256').update(bytes).digest('hex');

const utf8Bytes = (text) => Buffer.byteLength(text, 'utf8');
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// A layer as the application's fixtures and the editor page write them: every
// key present, so that readers which expect a full layer accept it.
const LAYER_DEFAULTS = {
  parentId: null, name: 'Layer', x: 0, y: 0, width: 100, height: 100, rotation: 0, fill: '#e4d8f5', stroke: '',
  strokeWidth: 2, opacity: 1, radius: 0, visible: true, locked: false, text: '', fontSize: 24,
  fontFamily: 'Inter', fontWeight: 400, textAlign: 'left', lineHeight: 1.3, letterSpacing: 0, path: '', points: [],
  image: '', shadow: false, blur: 0, layout: 'none', gap: 16, padding: 24, columns: 3, clip: false,
  componentId: null, targetId: null, gradient: false,
};
const LAYER_TYPES = new Set(['rectangle', 'ellipse', 'line', 'text', 'frame', 'image']);
// Keys a caller may not set through properties: identity and structure.
const FIXED_KEYS = new Set(['id', 'type', 'parentId', 'componentId', 'targetId', 'points']);

function checkedProperty(key, value) {
  if (FIXED_KEYS.has(key) || !Object.hasOwn(LAYER_DEFAULTS, key)) fail(`unknown layer property: ${key}`);
  const wanted = typeof LAYER_DEFAULTS[key];
  if (wanted === 'number') {
    if (typeof value !== 'number' || !Number.isFinite(value)) fail(`layer property ${key} must be a number`);
  } else if (wanted === 'boolean') {
    if (typeof value !== 'boolean') fail(`layer property ${key} must be true or false`);
  } else if (typeof value !== 'string' || value.length > MAX_TEXT_CHARS) {
    fail(`layer property ${key} must be text`);
  }
  if (key === 'name' && (value.length === 0 || utf8Bytes(value) > MAX_NAME_BYTES)) fail('layer name must have 1 to 512 bytes');
  return value;
}

function allIds(doc) {
  const ids = new Set();
  for (const page of doc.pages) {
    if (!Array.isArray(page.nodes)) continue;
    for (const layer of page.nodes) if (isObject(layer) && typeof layer.id === 'string') ids.add(layer.id);
  }
  return ids;
}

const operations = {
  rename_document(doc, op) {
    if (typeof op.name !== 'string' || op.name.length === 0 || utf8Bytes(op.name) > MAX_NAME_BYTES) {
      fail('rename_document needs a name of 1 to 512 bytes');
    }
    doc.name = op.name;
  },
  create_node(doc, op) {
    const page = doc.pages.find((p) => isObject(p) && p.id === op.pageId);
    if (!page) fail(`no page ${JSON.stringify(op.pageId)}`);
    if (typeof op.id !== 'string' || op.id.length === 0 || utf8Bytes(op.id) > MAX_NAME_BYTES) fail('create_node needs an id');
    if (allIds(doc).has(op.id)) fail(`a layer ${JSON.stringify(op.id)} exists already`);
    if (!LAYER_TYPES.has(op.type)) fail(`unknown layer type: ${op.type}`);
    const properties = op.properties ?? {};
    if (!isObject(properties)) fail('create_node properties must be an object');
    const layer = { id: op.id, type: op.type, ...structuredClone(LAYER_DEFAULTS) };
    for (const [key, value] of Object.entries(properties)) layer[key] = checkedProperty(key, value);
    if (!Array.isArray(page.nodes)) page.nodes = [];
    page.nodes.push(layer);
  },
};

function checkedDocument(bytes, path) {
  let doc;
  try {
    doc = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    fail(`${path} is not JSON text`);
  }
  const validId = typeof doc?.id === 'string' && doc.id.length > 0 && utf8Bytes(doc.id) <= MAX_NAME_BYTES;
  if (!isObject(doc) || doc.format !== 'tessaron-ui' || (doc.version !== 1 && doc.version !== 2) || !validId ||
      !Array.isArray(doc.pages)) {
    fail(`${path} is not a Tessaron project`);
  }
  return doc;
}

function parsedOperations(text) {
  let ops;
  try {
    ops = JSON.parse(text);
  } catch {
    fail('the operations are not JSON text');
  }
  if (!Array.isArray(ops) || ops.length > MAX_OPERATIONS) fail(`the operations must be an array of at most ${MAX_OPERATIONS}`);
  for (const op of ops) {
    if (!isObject(op) || !Object.hasOwn(operations, op.op)) fail(`unknown operation: ${JSON.stringify(op?.op)}`);
  }
  return ops;
}

// Replaces `path` with `bytes` as one rename: a new temporary file beside it
// with the permissions the project had, synced, renamed over it, and the
// folder synced.
function replaceFile(path, bytes) {
  const mode = lstatSync(path).mode & 0o777;
  const temporary = join(dirname(path), `.${basename(path)}.${randomUUID().toUpperCase()}.tmp`);
  const fd = openSync(temporary, constants.O_WRONLY | constants.O_CREAT | constants.O_EXCL | constants.O_NOFOLLOW, 0o600);
  try {
    try {
      for (let offset = 0; offset < bytes.length;) offset += writeSync(fd, bytes, offset, bytes.length - offset);
      fchmodSync(fd, mode);
      fsyncSync(fd);
    } finally {
      closeSync(fd);
    }
    renameSync(temporary, path);
  } catch (error) {
    try { unlinkSync(temporary); } catch { /* already gone */ }
    throw error;
  }
  const folder = openSync(dirname(path), constants.O_RDONLY | constants.O_DIRECTORY);
  try { fsyncSync(folder); } finally { closeSync(folder); }
}

// Holds the project's lock for the length of `work`: created exclusively
// (an existing lock, or a link in its place, means another writer), and
// removed afterwards only while it is still the file this run created.
function withLock(project, work) {
  const lock = `${project}${LOCK_SUFFIX}`;
  let fd;
  try {
    fd = openSync(lock, 'wx', 0o600);
  } catch (error) {
    fail(error.code === 'EEXIST' ? `${lock} is held by another writer` : `${lock} cannot be created: ${error.code}`);
  }
  const own = fstatSync(fd);
  try {
    writeSync(fd, JSON.stringify({ pid: process.pid, writer: 'automation' }));
    return work();
  } finally {
    closeSync(fd);
    let now = null;
    try { now = lstatSync(lock); } catch { /* removed by someone else */ }
    if (now && now.dev === own.dev && now.ino === own.ino) unlinkSync(lock);
  }
}

function apply(project, revision, input) {
  if (typeof revision !== 'string' || !/^[0-9a-f]{64}$/.test(revision)) fail('apply needs --revision with the revision from inspect');
  const ops = parsedOperations(input);
  return withLock(project, () => {
    const bytes = readProject(project);
    if (revisionOf(bytes) !== revision) fail(`${project} changed since revision ${revision}`);
    const doc = checkedDocument(bytes, project);
    for (const op of ops) operations[op.op](doc, op);
    const written = Buffer.from(JSON.stringify(doc), 'utf8');
    if (written.length > PROJECT_LIMIT) fail(`the edited project would be larger than ${PROJECT_LIMIT} bytes`);
    replaceFile(project, written);
    return { revision: revisionOf(written) };
  });
}

function live(project) {
  const { context, matchesSavedFile } = readLiveContext(project);
  const count = Array.isArray(context.selection) ? context.selection.length : 0;
  const shot = isObject(context.screenshot) ? { width: context.screenshot.width, height: context.screenshot.height } : null;
  return { selectionCount: count, matchesSavedFile: matchesSavedFile === true, screenshot: shot };
}

function parseArguments(args) {
  const options = {};
  const rest = [];
  for (let i = 0; i < args.length; i += 1) {
    if (args[i] === '--project' || args[i] === '--revision') {
      if (i + 1 >= args.length) fail(`${args[i]} needs a value`);
      options[args[i].slice(2)] = args[i + 1];
      i += 1;
    } else {
      rest.push(args[i]);
    }
  }
  if (!options.project) fail('usage: automation.mjs --project PROJECT inspect|apply --revision R|live');
  if (rest.length !== 1) fail(`expected one verb, got ${rest.length}`);
  return { ...options, verb: rest[0] };
}

function run(args) {
  const { project, revision, verb } = parseArguments(args);
  switch (verb) {
    case 'inspect':
      return { revision: revisionOf(readProject(project)) };
    case 'apply':
      return apply(project, revision, readAll(0, INPUT_LIMIT, 'standard input').toString('utf8'));
    case 'live':
      return live(project);
    default:
      return fail(`unknown verb: ${verb}`);
  }
}

try {
  process.stdout.write(`${JSON.stringify(run(process.argv.slice(2)))}\n`);
} catch (error) {
  const message = error instanceof ToolError ? error.message : `${error.code ?? 'error'}: ${error.message}`;
  process.stderr.write(`${message.replace(/\s+/g, ' ')}\n`);
  process.exitCode = 1;
}
