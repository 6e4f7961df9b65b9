// The page's import graph and the order it must read in: model/ -> export/ ->
// actions/ -> view/ -> the entry modules. A capability folder has a model half
// that export/ and model/ still may not reach (it sits just above export/) and
// a view half beside view/; its files are the model half unless listed below.
// Run directly (`node tests/editor/import-graph.mjs`) to print every edge,
// with the upward ones marked (or another tree's: give its editor/js).

import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const JS = resolve(dirname(fileURLToPath(import.meta.url)), '../../editor/js');

const FOLDERS = { model: 0, export: 1, actions: 2, view: 3 };
const CAPABILITIES = ['motion', 'paint', 'code', 'plugins', 'widgets', 'sandbox', 'workers'];
const CAPABILITY_MODEL = 1.5;
const CAPABILITY_VIEW = 3;
// The view halves: files that build elements, dialogs or draw on a context.
export const VIEW_HALF = new Set([
  'code/code-dialog.js', 'code/dom-painter.js', 'paint/shader-painter.js',
  'plugins/plugins.js', 'plugins/plugin-dialog.js', 'plugins/plugin-frame.js',
  'sandbox/package-input.js',
  'widgets/widgets.js', 'widgets/widget-manager.js', 'widgets/widget-overlay.js',
]);
// Modules at the top of js/: the two that only measure and name commands sit
// with the model; the bridge uses the view's modal state; boot and main wire.
const TOP = { 'marks.js': 0, 'command-registry.js': 0, 'desktop.js': 3, 'boot.js': 4, 'main.js': 4 };

export function rankOf(file) {
  const [folder] = file.split('/');
  if (file === folder) return TOP[file];
  if (folder in FOLDERS) return FOLDERS[folder];
  if (CAPABILITIES.includes(folder)) return VIEW_HALF.has(file) ? CAPABILITY_VIEW : CAPABILITY_MODEL;
  return undefined;
}

// The page's own modules: what the build joins of them is not one.
function jsFiles(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return path === join(JS, 'joined') ? [] : jsFiles(path);
    return entry.name.endsWith('.js') ? [path] : [];
  });
}

// Static imports, re-exports and import() calls between the page's own modules.
const IMPORT = /(?:^\s*(?:import|export)\s+(?:[^'"();]*?\s+from\s+)?|\bimport\(\s*)['"](\.[^'"]+)['"]/gm;

export function importEdges(root = JS) {
  return jsFiles(root).flatMap((path) => {
    const from = relative(root, path);
    return [...readFileSync(path, 'utf8').matchAll(IMPORT)]
      .map((m) => ({ from, to: relative(root, resolve(dirname(path), m[1])), dynamic: m[0].includes('import(') }));
  });
}

export const isUpward = ({ from, to }) => !(rankOf(from) >= rankOf(to));

// Groups of modules that import one another, directly or around a circle
// (Tarjan's strongly connected components).
export function circles(edges) {
  const next = new Map();
  for (const { from, to } of edges) {
    if (!next.has(from)) next.set(from, []);
    next.get(from).push(to);
  }
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const visit = (node) => {
    index.set(node, index.size);
    low.set(node, index.get(node));
    stack.push(node);
    onStack.add(node);
    for (const to of next.get(node) ?? []) {
      if (!index.has(to)) {
        visit(to);
        low.set(node, Math.min(low.get(node), low.get(to)));
      } else if (onStack.has(to)) low.set(node, Math.min(low.get(node), index.get(to)));
    }
    if (low.get(node) !== index.get(node)) return;
    const group = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      group.push(member);
    } while (member !== node);
    if (group.length > 1) found.push(group.sort());
  };
  for (const node of next.keys()) if (!index.has(node)) visit(node);
  return found;
}

// The modules the build joins for the page (js/joined/): main.js's imports
// and theirs, static and import(), in the order they are first reached.
export function joinedModules(edges = importEdges()) {
  const next = new Map();
  for (const { from, to } of edges) {
    if (!next.has(from)) next.set(from, []);
    next.get(from).push(to);
  }
  const reached = ['main.js'];
  const seen = new Set(reached);
  for (let i = 0; i < reached.length; i += 1) {
    for (const to of next.get(reached[i]) ?? []) {
      if (!seen.has(to)) {
        seen.add(to);
        reached.push(to);
      }
    }
  }
  return reached;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const edges = importEdges(process.argv[2] ? resolve(process.argv[2]) : JS);
  for (const edge of edges) {
    console.log(`${isUpward(edge) ? 'UP ' : '   '}${edge.from} -> ${edge.to}${edge.dynamic ? ' (import())' : ''}`);
  }
  const up = edges.filter(isUpward);
  const loops = circles(edges);
  console.log(`${edges.length} edges, ${up.length} upward, ${loops.length} circles`);
  for (const loop of loops) console.log(`circle: ${loop.join(' <-> ')}`);
}
