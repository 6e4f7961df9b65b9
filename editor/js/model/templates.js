// Documents to start from. A template is described once, with its layers
// placed inside their frames; each use makes a new document from it with
// ids of its own, so two documents made from one template never share one.

import { PROJECT_FORMAT, PROJECT_VERSION } from './document.js';

const INK = '#1f2430';
const text = (name, dx, dy, width, words, fontSize, more = {}) => ({ type: 'text', name, dx, dy, width, height: Math.round(fontSize * 1.2), text: words, fontSize, fontFamily: 'DejaVu Sans', fill: INK, ...more });
const box = (name, dx, dy, width, height, fill, more = {}) => ({ type: 'rectangle', name, dx, dy, width, height, fill, ...more });

export const TEMPLATES = [
  {
    id: 'campaign-starter',
    name: 'Campaign starter',
    description: 'Brand assets for a launch: a web banner, a square post and a story, in one colour set.',
    workspace: 'brand',
    page: 'Campaign',
    frames: [
      {
        name: 'Web banner', width: 1200, height: 628, fill: '#3b5bdb',
        layers: [
          box('Panel', 64, 64, 640, 500, '#ffffff', { radius: 24 }),
          text('Headline', 112, 140, 560, 'Launch week', 64, { fontWeight: 700 }),
          text('Offer', 112, 260, 560, 'Everything new, all in one place.', 32),
          box('Button', 112, 420, 280, 80, '#f08c00', { radius: 40 }),
          { type: 'ellipse', name: 'Sun', dx: 820, dy: 150, width: 300, height: 300, fill: '#ffd43b' },
        ],
      },
      {
        name: 'Square post', width: 1080, height: 1080, fill: '#f4f1ea',
        layers: [
          box('Band', 0, 760, 1080, 320, '#3b5bdb'),
          text('Headline', 96, 120, 880, 'Launch week', 96, { fontWeight: 700 }),
          text('Date', 96, 860, 880, 'From Monday', 64, { fill: '#ffffff' }),
        ],
      },
      {
        name: 'Story', width: 1080, height: 1920, fill: '#1f2430',
        layers: [
          { type: 'ellipse', name: 'Sun', dx: 240, dy: 300, width: 600, height: 600, fill: '#ffd43b' },
          text('Headline', 96, 1200, 880, 'Launch week', 112, { fontWeight: 700, fill: '#ffffff' }),
          box('Button', 96, 1560, 480, 120, '#f08c00', { radius: 60 }),
        ],
      },
    ],
  },
  {
    id: 'pitch-deck',
    name: 'Pitch deck',
    description: 'Three slides for a short pitch: the title, the problem and the plan.',
    workspace: 'slides',
    page: 'Slides',
    frames: [
      {
        name: 'Title', width: 1920, height: 1080, fill: '#ffffff',
        layers: [box('Accent', 0, 0, 1920, 24, '#3b5bdb'), text('Title', 160, 400, 1600, 'Our idea', 120, { fontWeight: 700 }), text('Subtitle', 160, 580, 1600, 'A short pitch', 56)],
      },
      {
        name: 'Problem', width: 1920, height: 1080, fill: '#ffffff',
        layers: [text('Heading', 160, 120, 1600, 'The problem', 80, { fontWeight: 700 }), text('Points', 160, 300, 1600, 'What people struggle with today\nWhy it matters now', 48)],
      },
      {
        name: 'Plan', width: 1920, height: 1080, fill: '#ffffff',
        layers: [text('Heading', 160, 120, 1600, 'The plan', 80, { fontWeight: 700 }), box('Timeline', 160, 520, 1600, 16, '#3b5bdb')],
      },
    ],
  },
];

// Frames stand side by side on the page, this far apart.
const GAP = 120;

// A new document made from `template`, with fresh document, page and layer ids.
export function templateDocument(template, ids) {
  const nodes = [];
  let x = 0;
  for (const frame of template.frames) {
    const frameId = ids.layer();
    nodes.push({ id: frameId, type: 'frame', name: frame.name, x, y: 0, width: frame.width, height: frame.height, fill: frame.fill });
    for (const { dx, dy, ...layer } of frame.layers) {
      nodes.push({ id: ids.layer(), parentId: frameId, ...layer, x: x + dx, y: dy });
    }
    x += frame.width + GAP;
  }
  return {
    format: PROJECT_FORMAT,
    version: PROJECT_VERSION,
    id: ids.document(),
    name: template.name,
    workspace: template.workspace,
    pages: [{ id: ids.page(), name: template.page, nodes }],
  };
}
