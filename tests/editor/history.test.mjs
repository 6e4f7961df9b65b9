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
