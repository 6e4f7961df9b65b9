import test from 'node:test';
import assert from 'node:assert/strict';
import { parseClipboard, layersForPaste } from '../../editor/js/model/clipboard.js';
import { clipboardRepresentations } from '../../editor/js/actions/clipboard-actions.js';
import { connectedPage, editorWith, rect } from './helpers.mjs';

function sample() {
  const editor = editorWith([
    rect('frame', 0, 0, { width: 100, height: 100 }),
    rect('inner', 10, 10, { parentId: 'frame' }),
    { id: 'label', type: 'text', name: 'Label', x: 0, y: 120, width: 80, height: 20, text: 'Hello <b>', parentId: 'gone' },
  ]);
  return editor;
}

test('a layer copy carries an envelope the desktop accepts, with SVG and text', () => {
  const editor = sample();
  const reps = clipboardRepresentations(editor.doc, editor.page, ['frame', 'label']);
  assert.deepEqual(Object.keys(reps).sort(), ['nodes', 'svg', 'text']);
  const envelope = JSON.parse(reps.nodes);
  assert.equal(envelope.format, 'zorla-clipboard');
  assert.equal(envelope.version, 1);
  assert.equal(envelope.project.format, 'tessaron-ui');
  assert.equal(envelope.project.pages.length, 1);
  assert.deepEqual(envelope.roots, ['frame', 'label']);
  assert.deepEqual(envelope.project.pages[0].nodes.map((l) => l.id), ['frame', 'inner', 'label'], 'children come along');
  assert.equal('parentId' in envelope.project.pages[0].nodes[2], false, 'a copied layer whose parent stays behind becomes a top layer');
  assert.equal(reps.text, 'Hello <b>');
  assert.match(reps.svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  assert.match(reps.svg, /&lt;b&gt;/, 'text is escaped in the SVG');
  assert.equal(clipboardRepresentations(editor.doc, editor.page, ['missing']), null);
});

test('pasting gives fresh ids, keeps parents inside the copy and offsets the copy', () => {
  const editor = sample();
  const parsed = parseClipboard(clipboardRepresentations(editor.doc, editor.page, ['frame']).nodes);
  let n = 0;
  const { layers, ids } = layersForPaste(parsed, () => `new-${++n}`, 16, 16);
  assert.deepEqual(layers.map((l) => [l.id, l.parentId, l.x, l.y]), [['new-1', undefined, 16, 16], ['new-2', 'new-1', 26, 26]]);
  assert.deepEqual(ids, ['new-1']);
});

test('malformed envelopes are refused', () => {
  const good = { format: 'zorla-clipboard', version: 1, project: { format: 'tessaron-ui', pages: [{ nodes: [] }] }, roots: ['a'] };
  const cases = [
    ['not JSON', '{', SyntaxError],
    ['wrong format', JSON.stringify({ ...good, format: 'other' }), /Invalid Zorla clipboard data/],
    ['no roots', JSON.stringify({ ...good, roots: [] }), /Invalid Zorla clipboard data/],
    ['no pages', JSON.stringify({ ...good, project: { format: 'tessaron-ui', pages: [] } }), /Invalid Zorla clipboard data/],
    ['a layer that is a number', JSON.stringify({ ...good, project: { format: 'tessaron-ui', pages: [{ nodes: [1] }] } }), /Invalid clipboard layers/],
    ['too many layers', JSON.stringify({ ...good, project: { format: 'tessaron-ui', pages: [{ nodes: Array(20001).fill({}) }] } }), /20,000 layers/],
  ];
  for (const [label, text, error] of cases) assert.throws(() => parseClipboard(text), error, label);
});

test('menu copy and paste go through one desktop clipboard request each', async () => {
  const page = await connectedPage();
  await page.window.__studioCommand('insert-rectangle');
  const original = page.editor.selection[0];
  assert.equal(await page.native.command(page.window, 'copy'), true);
  assert.equal(page.native.clipboard.kind, 'nodes');
  assert.equal(await page.native.command(page.window, 'paste'), true);
  const nodes = page.editor.page.nodes;
  assert.equal(nodes.length, 2);
  assert.notEqual(nodes[1].id, original);
  assert.deepEqual([nodes[1].x - nodes[0].x, nodes[1].y - nodes[0].y], [16, 16]);
  assert.deepEqual(page.editor.selection, [nodes[1].id]);
  assert.equal(await page.native.command(page.window, 'paste-over'), true);
  assert.deepEqual([page.editor.page.nodes[2].x, page.editor.page.nodes[2].y], [nodes[0].x, nodes[0].y]);
  assert.equal(await page.native.command(page.window, 'cut'), true);
  assert.equal(page.editor.page.nodes.length, 2);
});

test('a clipboard command without a desktop grant fails and changes nothing', async () => {
  const page = await connectedPage();
  await page.window.__studioCommand('insert-rectangle');
  assert.equal(await page.window.__studioCommand('copy'), false);
  assert.match(page.notices.at(-1).text, /Use an explicit Copy, Cut or Paste action/);
  assert.equal(await page.window.__studioCommand('paste'), false);
  assert.equal(page.editor.page.nodes.length, 1);
  assert.equal(page.native.messages.filter((m) => m.type.startsWith('clipboard')).length, 0, 'nothing was posted');
});

test('pasting text or an image makes a layer; an empty clipboard says so', async () => {
  const page = await connectedPage();
  page.native.clipboard = { kind: 'text', data: 'Pasted words' };
  await page.native.command(page.window, 'paste');
  assert.equal(page.editor.page.nodes.at(-1).text, 'Pasted words');
  assert.equal(page.editor.page.nodes.at(-1).name, 'Pasted words', 'named by its words');
  page.native.clipboard = { kind: 'text', data: '\n  Two \u65e5\u672c lines  \nsecond' };
  await page.native.command(page.window, 'paste');
  assert.equal(page.editor.page.nodes.at(-1).name, 'Two \u65e5\u672c lines', 'by its first line with words');
  page.native.clipboard = { kind: 'image', data: 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAAA==' };
  await page.native.command(page.window, 'paste');
  const image = page.editor.page.nodes.at(-1);
  assert.deepEqual([image.type, image.width, image.height], ['image', 3, 2]);
  assert.equal(image.name, 'Pasted image');
  page.native.clipboard = { kind: 'empty' };
  assert.equal(await page.native.command(page.window, 'paste'), false);
  assert.equal(page.notices.at(-1).text, 'The Mac clipboard has no supported layers, SVG, image or text.');
});

test('several files copied in a file manager paste as one step: each picture a layer, the rest named in a notice', async () => {
  const page = await connectedPage();
  const png = 'iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAAA==';
  page.native.clipboard = { kind: 'files', files: [
    { name: 'One.png', type: 'image/png', data: png },
    { name: 'Scan.tiff', type: 'image/png', data: png },
    { name: 'Notes.txt', type: 'text/plain', data: 'bm90ZXM=' },
    { name: 'Huge.png', type: 'image/png', error: 'The file is too large to import.' },
  ] };
  assert.equal(await page.native.command(page.window, 'paste'), true);
  const images = page.editor.page.nodes.filter((n) => n.type === 'image');
  assert.deepEqual(images.map((n) => [n.name, n.width, n.height]), [['One.png', 3, 2], ['Scan.png', 3, 2]]);
  assert.deepEqual(page.editor.selection, images.map((n) => n.id));
  assert.notEqual(images[0].x, images[1].x, 'side by side, not one over the other');
  assert.match(page.notices.at(-1).text, /Not imported: Notes\.txt \(only images, PDF and Sketch files can be imported\), Huge\.png \(The file is too large to import\.\)/);
  await page.window.__studioCommand('undo');
  assert.equal(page.editor.page.nodes.length, 0, 'one Undo takes both pictures away');
});

test('copies say so once the desktop has taken them', async () => {
  const page = await connectedPage();
  await page.window.__studioCommand('insert-rectangle');
  assert.equal(await page.native.command(page.window, 'copy'), true);
  assert.equal(page.notices.at(-1).text, 'Selection copied to the Mac clipboard.');
  assert.equal(await page.native.command(page.window, 'copy-as-png'), true);
  assert.equal(page.native.clipboard.kind, 'image');
  assert.equal(page.notices.at(-1).text, 'Selection copied as PNG to the Mac clipboard.');
});

test('a refused paste shows the desktop\'s reason and changes nothing', async () => {
  const page = await connectedPage();
  const reason = 'The operation couldn\u2019t be completed. (Clipboard image is invalid or exceeds 20 MB, 8192 pixels per side or 16 million pixels. error 8.)';
  page.native.handle = async (message) => {
    if (message.type === 'clipboardRead') throw new Error(reason);
    return Object.getPrototypeOf(page.native).handle.call(page.native, message);
  };
  assert.equal(await page.native.command(page.window, 'paste'), false);
  assert.deepEqual(page.notices.at(-1), { text: reason, error: true });
  assert.equal(page.editor.page.nodes.length, 0);
});

test('SVG, also SVG received as text, is reviewed before it becomes layers or an image', async () => {
  const svg = "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40'><rect width='60' height='40'/></svg>";
  const cases = [
    { label: 'cancelled', content: { kind: 'svg', data: svg }, choice: null, types: [] },
    { label: 'as one image', content: { kind: 'svg', data: svg }, choice: { editable: false, size: { width: 60, height: 40 } },
      types: ['image'] },
    { label: 'as editable layers', content: { kind: 'text', data: `<?xml version='1.0'?>\n${svg}\n` },
      choice: { editable: true, shapes: [{ type: 'rectangle', x: 0, y: 0, width: 60, height: 40 },
        { type: 'ellipse', x: 70, y: 0, width: 10, height: 10, fill: '#00ff00' }] },
      types: ['rectangle', 'ellipse'] },
  ];
  for (const c of cases) {
    const page = await connectedPage();
    page.native.clipboard = c.content;
    page.ui.svgChoice = c.choice;
    await page.native.command(page.window, 'paste');
    assert.deepEqual(page.ui.reviewed, [c.content.data], c.label);
    assert.deepEqual(page.editor.page.nodes.map((l) => l.type), c.types, c.label);
    if (c.label === 'as one image') {
      const [image] = page.editor.page.nodes;
      assert.match(image.image, /^data:image\/svg\+xml;base64,/);
      assert.deepEqual([image.width, image.height], [60, 40], 'the SVG keeps its own size');
    }
    if (c.label === 'as editable layers') {
      const [rect, ellipse] = page.editor.page.nodes;
      assert.deepEqual([ellipse.x - rect.x, rect.width, ellipse.fill], [70, 60, '#00ff00'], 'kept apart as in the SVG');
      assert.deepEqual(page.editor.selection, [rect.id, ellipse.id]);
    }
  }
});

// A main component on a library page and an instance of it on the artwork
// page, its label overriding the main's text.
function componentProject() {
  const layer = (id, type, parentId, extra = {}) => ({ id, type, name: id, parentId, x: 0, y: 0, width: 10, height: 10, ...extra });
  return {
    format: 'tessaron-ui', version: 2, id: 'components-doc', name: 'Components',
    pages: [
      { id: 'art', name: 'Artwork', nodes: [
        layer('instance', 'instance', null, { componentId: 'main', sourceId: 'main', overrideKeys: [], propertyValues: { title: 'Override' } }),
        layer('instance-label', 'text', 'instance', { text: 'Override', sourceId: 'main-label', instanceRootId: 'instance', overrideKeys: ['text'] }),
      ] },
      { id: 'library', name: 'Library', nodes: [
        layer('main', 'component', null, { componentMetadata: { properties: [] } }),
        layer('main-label', 'text', 'main', { text: 'Base' }),
      ] },
    ],
  };
}

async function pageWith(doc) {
  const page = await connectedPage();
  page.editor.load(structuredClone(doc));
  return page;
}

test('a copy of an instance carries its main as a second page, a copy of plain layers does not', () => {
  const doc = componentProject();
  const art = doc.pages[0];
  const pages = JSON.parse(clipboardRepresentations(doc, art, ['instance']).nodes).project.pages;
  assert.deepEqual(pages.map((p) => p.nodes.map((l) => l.id)), [['instance', 'instance-label'], ['main', 'main-label']]);
  assert.equal(pages[1].name, 'Components');
  const library = doc.pages[1];
  assert.equal(JSON.parse(clipboardRepresentations(doc, library, ['main']).nodes).project.pages.length, 1,
    'a main copied itself needs nothing else');
  assert.equal(JSON.parse(clipboardRepresentations(doc, art, ['instance-label']).nodes).project.pages.length, 1,
    'a layer under an instance names no main of its own');
});

test('pasting an instance where its main is missing adds a fresh main and points every reference at it, in one undo', async () => {
  const source = await pageWith(componentProject());
  source.editor.selectAll();
  assert.equal(await source.native.command(source.window, 'copy'), true);
  const target = await connectedPage();
  target.native.clipboard = source.native.clipboard;
  assert.equal(await target.native.command(target.window, 'paste'), true);
  const doc = target.editor.doc;
  assert.deepEqual(doc.pages.map((p) => p.name), ['Page 1', 'Components']);
  const [instance, label] = target.editor.page.nodes;
  const [main, mainLabel] = doc.pages[1].nodes;
  assert.equal(main.type, 'component');
  assert.notEqual(main.id, 'main');
  assert.deepEqual([instance.componentId, instance.sourceId], [main.id, main.id]);
  assert.deepEqual([label.parentId, label.instanceRootId, label.sourceId, label.text], [instance.id, instance.id, mainLabel.id, 'Override']);
  assert.deepEqual([mainLabel.parentId, main.parentId], [main.id, null]);
  assert.equal(target.editor.undo(), true);
  assert.deepEqual(target.editor.doc.pages.map((p) => [p.name, p.nodes.length]), [['Page 1', 0]]);

  // Back into the document that has the main: nothing more is added.
  source.native.clipboard = target.native.clipboard;
  assert.equal(await source.native.command(source.window, 'paste'), true);
  assert.equal(source.editor.doc.pages.length, 2);
  assert.equal(source.editor.page.nodes.at(-2).componentId, 'main');
});

test('cutting a main that instances still use is refused before the clipboard is written', async () => {
  const page = await pageWith(componentProject());
  page.native.clipboard = { kind: 'text', data: 'earlier' };
  page.editor.setPage('library');
  page.editor.selectAll();
  const before = page.editor.doc;
  assert.equal(await page.native.command(page.window, 'cut'), false);
  assert.deepEqual(page.notices.at(-1), { text: 'Instances or other layers still use this main component.', error: true });
  assert.equal(page.editor.doc, before);
  assert.deepEqual(page.native.clipboard, { kind: 'text', data: 'earlier' });
  assert.equal(page.native.messages.filter((m) => m.type === 'clipboardWrite').length, 0);

  // Once its instance is gone, the main can go too.
  page.editor.setPage('art');
  page.editor.selectAll();
  assert.equal(await page.native.command(page.window, 'cut'), true);
  page.editor.setPage('library');
  page.editor.selectAll();
  assert.equal(await page.native.command(page.window, 'cut'), true);
  assert.equal(page.editor.page.nodes.length, 0);
});
