import test from 'node:test';
import assert from 'node:assert/strict';
import { MAX_RECENT_COLOURS, withRecentColour } from '../../editor/js/model/recent-colours.js';

test('recent colours keep the newest first, each once, up to the limit', () => {
  let list = [];
  for (const colour of ['#000001', '#000002', '#000001']) list = withRecentColour(list, colour);
  assert.deepEqual(list, ['#000001', '#000002']);
  for (let i = 0; i < MAX_RECENT_COLOURS + 3; i += 1) list = withRecentColour(list, `#1000${String(i).padStart(2, '0')}`);
  assert.equal(list.length, MAX_RECENT_COLOURS);
  assert.equal(list[0], `#1000${MAX_RECENT_COLOURS + 2}`);
});
