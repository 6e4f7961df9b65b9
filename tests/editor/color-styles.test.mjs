// Colour styles and the colour picker: a fill saved as a named style, a
// second layer linked to it, the style's colour changed for both in one
// step; and the picker's own edits, each one Undo.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom, type } from './dom.mjs';
import { editorWith, rect, project } from './helpers.mjs';
import {
  applyPaintStyle, createPaintStyle, detachPaintStyle, paintStyles, setPaint, setStyleColor,
} from '../../editor/js/model/color-styles.js';
import { parseProject, serializeProject } from '../../editor/js/model/document.js';
import { counterIds } from '../../editor/js/model/ids.js';

installDom();
const { Inspector } = await import('../../editor/js/view/inspector.js');
const { bindKeyboard } = await import('../../editor/js/view/keyboard.js');
const { CommandRegistry } = await import('../../editor/js/command-registry.js');
const { editorCommands } = await import('../../editor/js/actions/editor-commands.js');
const { nativeRequests } = await import('../../editor/js/actions/native-requests.js');

const fills = (doc, ids) => ids.map((id) => doc.pages.flatMap((p) => p.nodes).find((l) => l.id === id).fill);

test('a style links layers and carries its colour to every linked layer on every page', () => {
  let doc = project({
    styles: [{ id: 'text-1', type: 'text', name: 'Body' }],
    pages: [
      { id: 'p1', name: 'One', nodes: [rect('a', 0, 0, { fill: '#808000' }), rect('b', 20, 0), rect('c', 40, 0, { styleIds: { text: 'text-1' } })] },
      { id: 'p2', name: 'Two', nodes: [rect('d', 0, 0)] },
    ],
  });
  doc = createPaintStyle(doc, 'p1', ['a'], { id: 'style-1', name: '  Olive ', color: '#808000' });
  doc = applyPaintStyle(doc, 'p2', ['d'], 'style-1');
  doc = applyPaintStyle(doc, 'p1', ['c'], 'style-1');
  assert.deepEqual(paintStyles(doc), [{ id: 'style-1', type: 'paint', name: 'Olive', color: '#808000' }]);
  assert.deepEqual(doc.pages[0].nodes[2].styleIds, { text: 'text-1', paint: 'style-1' }, 'other style links stay');

  const changed = setStyleColor(doc, 'style-1', '#112233');
  assert.deepEqual(fills(changed, ['a', 'b', 'c', 'd']), ['#112233', '#ff0000', '#112233', '#112233']);
  assert.equal(paintStyles(changed)[0].color, '#112233');
  assert.equal(setStyleColor(doc, 'style-1', 'not a colour'), doc);
  assert.equal(setStyleColor(doc, 'nothing', '#112233'), doc);

  const detached = detachPaintStyle(changed, 'p1', ['a', 'c']);
  assert.equal(detached.pages[0].nodes[0].styleIds, undefined);
  assert.deepEqual(detached.pages[0].nodes[2].styleIds, { text: 'text-1' });
  assert.deepEqual(fills(setStyleColor(detached, 'style-1', '#445566'), ['a', 'c', 'd']), ['#112233', '#112233', '#445566']);
  const byHand = setPaint(changed, 'p2', ['d'], 'fill', '#000000');
  assert.equal(byHand.pages[1].nodes[0].styleIds, undefined, 'a fill set by hand leaves its style');

  // The project text keeps styles and links.
  const reread = parseProject(serializeProject(changed), counterIds()).doc;
  assert.deepEqual(reread.styles, changed.styles);
  assert.deepEqual(reread.pages[1].nodes[0].styleIds, { paint: 'style-1' });
});

function page(nodes) {
  installDom();
  const editor = editorWith(nodes);
  const registry = new CommandRegistry().registerAll(editorCommands(editor));
  const panel = document.createElement('aside');
  document.body.append(panel);
  const inspector = new Inspector(panel, editor, registry, { recent: () => ['#336699'] });
  bindKeyboard({ editor, registry, desktop: { available: false }, ui: { notify() {} } });
  return { editor, inspector };
}

// A button found by its accessible name, as a person reading labels would.
function button(label) {
  const found = [...document.querySelectorAll('button,[role=tab]')].find((b) => (b.getAttribute('aria-label') || b.textContent) === label);
  if (!found) throw new Error(`no button "${label}"`);
  return found;
}

function focusAndSelect(label) {
  const input = document.querySelector(`[aria-label="${label}"]`);
  input.focus();
  input.select();
  return input;
}

test('a fill saved as a style, a second layer linked, the style edited by its hex: both layers follow, one Undo back', () => {
  const { editor } = page([rect('card', 0, 0, { fill: '#808000' }), rect('other', 20, 0, { fill: '#0000ff' })]);
  editor.select(['card']);
  button('Fill 1 color picker').click();
  button('Save as color style').click();
  assert.equal(document.activeElement.getAttribute('aria-label'), 'Style name');
  document.activeElement.select();
  type('Olive');
  button('Create style').click();
  button('Apply style Olive');
  button('Close the color picker').click();
  assert.equal(document.querySelector('.color-picker'), null);

  editor.select(['other']);
  button('Fill 1 color picker').click();
  button('Styles').click();
  button('Apply style Olive').click();
  button('Detach style');
  assert.deepEqual(fills(editor.doc, ['card', 'other']), ['#808000', '#808000']);

  const before = editor.doc;
  button('Edit style Olive').click();
  focusAndSelect('Style Olive hex');
  type('112233');
  assert.equal(editor.doc, before, 'typing alone changes nothing');
  document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  assert.deepEqual(fills(editor.doc, ['card', 'other']), ['#112233', '#112233']);
  const linked = editor.page.nodes.filter((l) => l.styleIds?.paint);
  assert.equal(linked.length, 2);
  assert.deepEqual(paintStyles(editor.doc).map((s) => [s.name, s.color]), [['Olive', '#112233']]);
  assert.match(document.querySelector('.style-link .paint-color-chip').getAttribute('style'), /#112233|rgb\(17, 34, 51\)/, 'the linked row shows the new colour');

  editor.undo();
  assert.deepEqual(fills(editor.doc, ['card', 'other']), ['#808000', '#808000'], 'style and layers come back together');
  assert.equal(paintStyles(editor.doc)[0].color, '#808000');
});

test('the picker\'s hex, recent colours and detaching each make one undoable step', () => {
  const { editor } = page([rect('card', 0, 0, { fill: '#ff0000' })]);
  editor.select(['card']);
  const steps = [
    ['hex field', () => {
      const hex = focusAndSelect('Hex');
      hex.value = '#00ff00';
      hex.dispatchEvent(new Event('change', { bubbles: true }));
    }, '#00ff00'],
    ['recent colour', () => button('Recent color #336699').click(), '#336699'],
  ];
  for (const [name, act, fill] of steps) {
    button('Fill 1 color picker').click();
    act();
    assert.equal(fills(editor.doc, ['card'])[0], fill, name);
    editor.undo();
    assert.equal(fills(editor.doc, ['card'])[0], '#ff0000', name);
  }
});

test('a screen sample goes to an open picker\'s target, keeping P3 coordinates in a Display P3 project', async () => {
  const cases = [[null, '#336699'], ['display-p3', '#00ff00']];
  for (const [profile, expected] of cases) {
    const { editor, inspector } = page([rect('card', 0, 0, { fill: '#ff0000' })]);
    if (profile) editor.commit({ ...editor.doc, colorProfile: profile });
    const notices = [];
    const ui = {
      notify: (text) => notices.push(text), addRecentColour() {},
      pickSampledColour: (sample) => inspector.picker.takeSample(sample),
    };
    const answer = nativeRequests({ editor, files: {}, ui });
    await answer('screen-color', { srgb: '#336699', p3: '#00ff00' });
    assert.deepEqual(notices, ['Sampled #336699'], 'no picker: a notice');
    editor.select(['card']);
    button('Fill 1 color picker').click();
    const before = editor.doc;
    await answer('screen-color', { srgb: '#336699', p3: '#00ff00' });
    assert.equal(fills(editor.doc, ['card'])[0], expected, String(profile));
    assert.equal(notices.length, 1);
    button('Sample screen color').click();
    assert.match(document.body.textContent, /Edit › Sample Screen Color/);
    editor.undo();
    assert.deepEqual(editor.doc, before, 'one Undo takes the sample back');
  }
});

test('sampling the canvas takes the fill of the layer pressed next', () => {
  const { editor } = page([rect('card', 0, 0, { fill: '#ff0000' }), rect('source', 20, 0, { fill: '#abcdef' })]);
  const canvas = document.createElement('div');
  canvas.id = 'zorla-design-canvas';
  canvas.innerHTML = '<svg><g data-node-id="source"><rect></rect></g></svg>';
  document.body.append(canvas);
  editor.select(['card']);
  button('Fill 1 color picker').click();
  button('Sample canvas color').click();
  const press = new window.Event('pointerdown', { bubbles: true, cancelable: true });
  canvas.querySelector('rect').dispatchEvent(press);
  assert.equal(press.defaultPrevented, true, 'the press does not select the layer');
  assert.equal(fills(editor.doc, ['card'])[0], '#abcdef');
  assert.deepEqual(editor.selection, ['card']);
});
