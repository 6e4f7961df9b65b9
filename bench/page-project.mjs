// Generated projects for the page benchmark and the page's large-page tests:
// rectangles, ellipses, gradients, text and frames with children, placed by a
// fixed-seed generator so every run sees the same bytes.
//   node bench/page-project.mjs PAGES LAYERS_PER_PAGE OUT.json [SEED]

import { writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = ['Zorla', 'layer', 'plan', 'north', 'quiet', 'signal', 'orbit', 'maple', 'copper', 'harbour', 'index', 'mosaic'];

export function pageProject({ pages = 1, layers = 2000, seed = 30 } = {}) {
  const next = random(seed);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const colour = () => `#${Math.floor(next() * 0xffffff).toString(16).padStart(6, '0')}`;
  const coord = (span) => Math.round(next() * span);
  let serial = 0;
  const id = () => `L${(serial += 1).toString(36)}`;
  const side = Math.ceil(Math.sqrt(layers)) * 60;
  const makeLayer = (kind, parentId, x, y) => {
    const base = { id: id(), type: kind, name: `${kind} ${serial}`, x, y, width: 20 + coord(120), height: 20 + coord(90) };
    if (parentId) base.parentId = parentId;
    switch (kind) {
      case 'ellipse': return { ...base, paints: [{ type: 'solid', color: colour(), visible: true }], rotation: coord(90) };
      case 'text': return { ...base, text: `${pick(WORDS)} ${pick(WORDS)} ${pick(WORDS)}`, fontSize: 10 + coord(20), fontFamily: 'DejaVu Sans', fill: colour() };
      case 'gradient':
        return { ...base, type: 'rectangle', paints: [{ type: 'gradient-linear', stops: [{ position: 0, color: colour() }, { position: 1, color: colour() }] }], radius: coord(12) };
      default: return { ...base, fill: colour(), radius: coord(8), strokes: [{ paint: { type: 'solid', color: colour() }, width: 1 + coord(3) }], opacity: 0.5 + Math.round(next() * 50) / 100 };
    }
  };
  const result = [];
  for (let p = 0; p < pages; p += 1) {
    const nodes = [];
    while (nodes.length < layers) {
      const x = coord(side);
      const y = coord(side);
      if (nodes.length % 50 === 0 && layers - nodes.length >= 6) {
        const frame = { id: id(), type: 'frame', name: `Frame ${serial}`, x, y, width: 320, height: 240, fill: '#ffffff' };
        nodes.push(frame);
        for (let k = 0; k < 5; k += 1) nodes.push(makeLayer(pick(['rectangle', 'ellipse', 'text', 'gradient']), frame.id, x + coord(200), y + coord(150)));
      } else {
        nodes.push(makeLayer(pick(['rectangle', 'ellipse', 'text', 'gradient']), null, x, y));
      }
    }
    result.push({ id: `page-${p + 1}`, name: `Page ${p + 1}`, nodes });
  }
  return {
    format: 'tessaron-ui',
    version: 2,
    id: `bench-${pages}x${layers}-${seed}`,
    name: `${pages} x ${layers} layers`,
    workspace: 'design',
    pages: result,
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const [pages, layers, out, seed] = process.argv.slice(2);
  if (!out) {
    console.error('usage: node bench/page-project.mjs PAGES LAYERS_PER_PAGE OUT.json [SEED]');
    process.exit(2);
  }
  writeFileSync(out, JSON.stringify(pageProject({ pages: Number(pages), layers: Number(layers), seed: Number(seed ?? 30) })));
}
