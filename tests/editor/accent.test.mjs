// The accent colour: the desktop's pushed colour is kept in either mode but
// shows only in the system mode, which marks the root; the built-in one
// comes back without the mark.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { AccentView } from '../../editor/js/view/accent.js';

installDom();

function shown(root) {
  return [root.style.getPropertyValue('--accent'), root.getAttribute('data-accent')];
}

test('a push shows only in system mode, and is kept across mode changes', () => {
  const root = document.createElement('div');
  const accent = new AccentView(root, 'zorla');
  accent.push('#ff0000');
  assert.deepEqual(shown(root), ['', null], 'the built-in accent stays');
  assert.equal(accent.choose('system'), true);
  assert.deepEqual(shown(root), ['#ff0000', 'system']);
  accent.push('#00ff00');
  assert.deepEqual(shown(root), ['#00ff00', 'system']);
  accent.choose('zorla');
  assert.deepEqual(shown(root), ['', null]);
  accent.choose('system');
  assert.deepEqual(shown(root), ['#00ff00', 'system'], 'the last push comes back');
  assert.equal(accent.choose('red'), false);
  assert.equal(accent.mode, 'system');
});

test('system mode before any push marks the root and keeps the built-in colour; unknown stored modes are built-in', () => {
  const root = document.createElement('div');
  new AccentView(root, 'system');
  assert.deepEqual(shown(root), ['', 'system']);
  const other = document.createElement('div');
  assert.equal(new AccentView(other, 'neon').mode, 'zorla');
  assert.deepEqual(shown(other), ['', null]);
});
