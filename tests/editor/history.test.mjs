import test from 'node:test';
import assert from 'node:assert/strict';
import { History } from '../../editor/js/model/history.js';

test('dirty follows the saved mark through edits, undo and redo', () => {
  const h = new History('a');
  assert.equal(h.dirty, false);
  h.commit('b');
  assert.equal(h.dirty, true);
  h.markSaved();
  assert.equal(h.dirty, false);
  h.commit('c');
  assert.equal(h.dirty, true);
  h.undo();
  assert.equal(h.present, 'b');
  assert.equal(h.dirty, false, 'undo back to the saved state is clean');
  h.undo();
  assert.equal(h.dirty, true);
  h.redo();
  assert.equal(h.dirty, false);
  h.commit('d');
  assert.equal(h.canRedo, false, 'a new edit drops the redo branch');
  assert.equal(h.dirty, true);
});

test('a save marks the version it wrote, not later edits', () => {
  const h = new History('a');
  h.commit('b');
  const written = h.version;
  h.commit('c');
  h.markSaved(written);
  assert.equal(h.dirty, true);
  h.undo();
  assert.equal(h.dirty, false);
});

test('a document that starts dirty stays dirty until saved, even after undo', () => {
  const h = new History('imported', { dirty: true });
  assert.equal(h.dirty, true);
  h.commit('edited');
  h.undo();
  assert.equal(h.dirty, true);
  h.reset('reloaded');
  assert.equal(h.dirty, false);
  assert.equal(h.canUndo, false);
});

test('the revision counts every change and never goes back', () => {
  const h = new History('a', { limit: 2 });
  const seen = [h.revision];
  assert.equal(h.commit('a'), false, 'committing the same document is no change');
  h.commit('b'); seen.push(h.revision);
  h.commit('c'); seen.push(h.revision);
  h.commit('d'); seen.push(h.revision);
  h.undo(); seen.push(h.revision);
  assert.equal(h.undo(), false, 'the limit drops the oldest states');
  h.reset('x'); seen.push(h.revision);
  assert.deepEqual(seen, [0, 1, 2, 3, 4, 5]);
});

test('commits with the same merge key undo as one step until something else happens', () => {
  const h = new History('');
  h.commit('a', 'name');
  h.commit('ab', 'name');
  h.commit('abc', 'name');
  assert.equal(h.present, 'abc');
  h.undo();
  assert.equal(h.present, '');
  h.redo();
  h.commit('abcd', 'name');
  assert.equal(h.present, 'abcd');
  h.undo();
  assert.equal(h.present, 'abc', 'after an undo or redo, typing starts a new step');
  h.commit('x', 'other');
  h.commit('xy', 'name');
  h.undo();
  assert.equal(h.present, 'x');
  h.markSaved();
  h.commit('x!', 'other2');
  h.commit('x!!', 'other2');
  assert.equal(h.dirty, true);
});

test('a patch leads from one document to the other and back, sharing every layer it did not change', async () => {
  const { diffDocument, applyPatch, layerChanges } = await import('../../editor/js/model/patch.js');
  const { project, rect } = await import('./helpers.mjs');
  const base = project({ pages: [{ id: 'p1', name: 'One', background: { color: '#fff' }, nodes: ['a', 'b', 'c', 'd'].map((id, i) => rect(id, i, i)) }, { id: 'p2', name: 'Two', nodes: [] }] });
  const [a, b, c, d] = base.pages[0].nodes;
  const onPage = (nodes, extra = {}) => ({ ...base, pages: [{ ...base.pages[0], ...extra, nodes }, base.pages[1]] });
  const cases = [
    // [what, after, changed ids on p1, moved]
    ['recolour one', onPage([a, { ...b, fill: '#000' }, c, d]), ['b'], false],
    ['add on top', onPage([a, b, c, d, rect('e', 9, 9)]), ['e'], false],
    ['remove two', onPage([a, d]), ['b', 'c'], false],
    ['bring to front', onPage([b, c, d, a]), ['a', 'b', 'c', 'd'], true],
    ['send back by splice', onPage([d, a, b, c, rect('f', 1, 1)]), ['a', 'b', 'c', 'd', 'f'], true],
    ['rename the page, drop its background', { ...base, pages: [{ id: 'p1', name: 'Renamed', nodes: base.pages[0].nodes }, base.pages[1]] }, [], false],
    ['rename the document', { ...base, name: 'Other' }, null, false],
    ['add a page', { ...base, pages: [...base.pages, { id: 'p3', name: 'Three', nodes: [] }] }, null, false],
    ['not a document', 'text', null, false],
  ];
  for (const [what, after, changed, moved] of cases) {
    const patch = diffDocument(base, after);
    assert.deepEqual(applyPatch(base, patch, true), after, `${what}: forward`);
    assert.deepEqual(applyPatch(after, patch, false), base, `${what}: back`);
    const back = applyPatch(after, patch, false);
    if (typeof back === 'object') back.pages[0].nodes.forEach((layer, i) => assert.equal(layer, base.pages[0].nodes[i], `${what}: layers are shared`));
    const changes = layerChanges(patch);
    if (changed === null) {
      assert.ok(changes === null || !changes.has('p1'), `${what}: no layer changes on p1`);
    } else {
      assert.deepEqual([...changes.get('p1').changed].sort(), changed, `${what}: changed ids`);
      assert.equal(changes.get('p1').moved, moved, `${what}: moved`);
    }
  }
});

test('undo and redo through patches give back each state, also after merged steps', () => {
  const states = [{ format: 'f', id: 'x', pages: [{ id: 'p', nodes: [{ id: 'a', x: 0 }] }] }];
  const h = new History(states[0]);
  const at = (x, extra = []) => ({ ...h.present, pages: [{ ...h.present.pages[0], nodes: [{ ...h.present.pages[0].nodes[0], x }, ...extra] }] });
  for (const x of [1, 2, 3]) { states.push(at(x)); h.commit(states.at(-1)); }
  h.commit(at(4), 'typing');
  h.commit(at(5, [{ id: 'b' }]), 'typing');
  states.push(h.present);
  for (let i = states.length - 2; i >= 0; i -= 1) {
    h.undo();
    assert.deepEqual(h.present, states[i], `undo to state ${i}`);
  }
  for (let i = 1; i < states.length; i += 1) {
    h.redo();
    assert.deepEqual(h.present, states[i], `redo to state ${i}`);
  }
});

test('a rename is no step: undo and redo keep it, merged typing too, and the saved mark stays', () => {
  const h = new History({ name: 'Untitled', pages: [] });
  h.commit({ name: 'Untitled', pages: [], note: 'a' }, 'typing');
  h.markSaved();
  const version = h.version;
  h.rename('Board');
  assert.deepEqual([h.present.name, h.version, h.dirty], ['Board', version, false]);
  h.commit({ ...h.present, note: 'ab' }, 'typing');
  h.undo();
  assert.deepEqual([h.present.name, h.present.note], ['Board', undefined]);
  h.redo();
  assert.deepEqual([h.present.name, h.present.note], ['Board', 'ab']);
});
