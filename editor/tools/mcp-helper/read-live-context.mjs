#!/usr/bin/env node
// Reads the live context Zorla shares beside a saved project and prints a
// summary. Usage: node read-live-context.mjs PROJECT.ixa [--artwork OUT.png] [--screenshot OUT.png]
// Other tools may import readLiveContext and readFileBounded from it.

import { createHash } from 'node:crypto';
import { closeSync, constants, existsSync, fstatSync, openSync, readSync, realpathSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const LIMIT = 24_000_000;
const PROJECT_LIMIT = 49_999_999;

export class LiveContextError extends Error {}

// A regular file read whole, never through a final symbolic link, and
// refused when larger than `limit`. A file that cannot be opened throws the
// system's error (its `code` says why).
export function readFileBounded(path, limit) {
  const fd = openSync(path, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
  try {
    const info = fstatSync(fd);
    if (!info.isFile()) throw new LiveContextError(`${path} is not a regular file`);
    if (info.size > limit) throw new LiveContextError(`${path} is larger than ${limit} bytes`);
    const chunks = [];
    let total = 0;
    const chunk = Buffer.alloc(65536);
    for (let n; (n = readSync(fd, chunk, 0, chunk.length, null)) > 0;) {
      total += n;
      if (total > limit) throw new LiveContextError(`${path} is larger than ${limit} bytes`);
      chunks.push(Buffer.from(chunk.subarray(0, n)));
    }
    return Buffer.concat(chunks, total);
  } finally {
    closeSync(fd);
  }
}

// The live context beside `project`, and whether it belongs to the project
// as saved now (null when the project cannot be read).
export function readLiveContext(project) {
  const sidecar = `${project}.tessaron-live.json`;
  let bytes;
  try {
    bytes = readFileBounded(sidecar, LIMIT);
  } catch (error) {
    if (error instanceof LiveContextError) throw error;
    if (error.code === 'ENOENT') throw new LiveContextError(`No live context beside ${project}. Turn on sharing for its window in Zorla.`);
    if (error.code === 'ELOOP') throw new LiveContextError(`${sidecar} is not a regular file`);
    throw new LiveContextError(`${sidecar} cannot be read: ${error.message}`);
  }
  let context;
  try {
    context = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch (error) {
    throw new LiveContextError(`${sidecar} cannot be read: ${error.message}`);
  }
  if (context?.format !== 'zorla-live-context' || context.version !== 1) {
    throw new LiveContextError(`${sidecar} is not a Zorla live context`);
  }
  let matchesSavedFile = null;
  try {
    const saved = readFileBounded(project, PROJECT_LIMIT);
    matchesSavedFile = createHash('sha256').update(saved).digest('hex') === context.savedRevision;
  } catch {
    matchesSavedFile = null;
  }
  return { context, matchesSavedFile };
}

function fail(message) {
  process.stderr.write(`${message}\n`);
  process.exit(1);
}

function main(args) {
  const [project, ...rest] = args;
  if (!project) fail('usage: node read-live-context.mjs PROJECT.ixa [--artwork OUT.png] [--screenshot OUT.png]');
  const options = {};
  for (let i = 0; i < rest.length; i += 2) {
    if (!['--artwork', '--screenshot'].includes(rest[i]) || !rest[i + 1]) fail(`unknown option ${rest[i]}`);
    options[rest[i].slice(2)] = rest[i + 1];
  }

  let read;
  try {
    read = readLiveContext(project);
  } catch (error) {
    fail(error.message);
  }
  const { context, matchesSavedFile } = read;

  for (const [option, key] of [['artwork', 'artwork'], ['screenshot', 'screenshot']]) {
    if (!options[option]) continue;
    const image = context[key];
    if (!image || typeof image.data !== 'string') fail(`The live context has no ${key}`);
    writeFileSync(options[option], Buffer.from(image.data, 'base64'));
  }

  const summary = {
    documentId: context.documentId,
    documentName: context.documentName,
    page: { id: context.pageId, name: context.pageName },
    selection: context.selection,
    dirty: context.dirty,
    viewport: context.viewport,
    artwork: context.artwork ? { scope: context.artwork.scope, width: context.artwork.width, height: context.artwork.height } : null,
    screenshot: context.screenshot ? { width: context.screenshot.width, height: context.screenshot.height } : null,
    capturedAt: context.capturedAt,
    matchesSavedFile,
    writerHoldsLock: existsSync(`${project}.tessaron-mcp.lock`),
    publishedBy: context.pid,
  };
  process.stdout.write(`${JSON.stringify(summary, null, 2)}\n`);
}

// Run as a program, not when imported.
if (process.argv[1] && realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) main(process.argv.slice(2));
