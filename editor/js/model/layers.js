// New layers with sensible defaults, named after their kind.

const KINDS = {
  rectangle: { title: 'Rectangle', width: 160, height: 120, fill: '#4c6ef5' },
  ellipse: { title: 'Ellipse', width: 120, height: 120, fill: '#f59f00' },
  line: { title: 'Line', width: 160, height: 0, stroke: '#1f2430', strokeWidth: 2 },
  text: { title: 'Text', width: 200, height: 32, fill: '#1f2430', text: 'Text', fontSize: 24, fontFamily: 'DejaVu Sans' },
  frame: { title: 'Frame', width: 400, height: 300, fill: '#ffffff' },
  spec: { title: 'Spec', width: 360, height: 240, fill: '#ffffff' },
  image: { title: 'Image', width: 240, height: 180 },
  code: { title: 'Code', width: 320, height: 200, fill: '#ffffff' },
};

// The source of a new code layer: a page of its own that says what it is.
export function newCode() {
  return {
    version: 1,
    html: '<main>Code layer</main>',
    css: 'body{margin:0;font:16px sans-serif;display:grid;place-items:center;height:100vh}',
    js: '',
    properties: [],
    values: {},
    preview: 'none',
  };
}

export function createLayer(type, { id, page, x, y, ...rest }) {
  const kind = KINDS[type];
  if (!kind) throw new Error(`Unknown layer kind: ${type}`);
  const { title, ...defaults } = kind;
  // Counted, not filtered: a page may hold tens of thousands of layers.
  let count = 0;
  for (const layer of page.nodes) if (layer.type === type) count += 1;
  const width = rest.width ?? defaults.width;
  const height = rest.height ?? defaults.height;
  // Centred on the requested point.
  return {
    id,
    type,
    name: `${title} ${count + 1}`,
    x: Math.round((x ?? 0) - width / 2),
    y: Math.round((y ?? 0) - height / 2),
    ...defaults,
    ...rest,
  };
}
