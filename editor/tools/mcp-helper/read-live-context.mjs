#!/usr/bin/env node
// Reads the live context Zorla shares beside a saved project and prints a
// summary. Usage: node read-live-context.mjs PROJECT.ixa [--artwork OUT.png] [--screenshot OUT.png]

import { createHash } from 'node:crypto';
import { existsSync, lstatSync, readFileSync, writeFileSync } from 'node:fs';

const LIMIT = 24_000_000;

function fail(message) {
  process.stderr.write(`${message}\n`);
  process.exit(1);
}

const [project, ...rest] = process.argv.slice(2);
if (!project) fail('usage: node read-live-context.mjs PROJECT.ixa [--artwork OUT.png] [--screenshot OUT.png]');
const options = {};
for (let i = 0; i < rest.length; i += 2) {
  if (!['--artwork', '--screenshot'].includes(rest[i]) || !rest[i + 1]) fail(`unknown option ${rest[i]}`);
  options[rest[i].slice(2)] = rest[i + 1];
}

const sidecar = `${project}.tessaron-live.json`;
let info;
try {
  info = lstatSync(sidecar);
} catch {
  fail(`No live context beside ${project}. Turn on sharing for its window in Zorla.`);
}
if (!info.isFile()) fail(`${sidecar} is not a regular file`);
if (info.size > LIMIT) fail(`${sidecar} is larger than ${LIMIT} bytes`);

let context;
try {
  context = JSON.parse(readFileSync(sidecar, 'utf8'));
} catch (error) {
  fail(`${sidecar} cannot be read: ${error.message}`);
}
if (context?.format !== 'zorla-live-context' || context.version !== 1) fail(`${sidecar} is not a Zorla live context`);

let current = null;
try {
  const bytes = readFileSync(project);
  current = createHash('sha256').update(bytes).digest('hex') === context.savedRevision;
} catch {
  current = null;
}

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
  matchesSavedFile: current,
  writerHoldsLock: existsSync(`${project}.tessaron-mcp.lock`),
  publishedBy: context.pid,
};
process.stdout.write(`${JSON.stringify(summary, null, 2)}\n`);
