// Work a view puts off after a change is painted a frame at a time, in the
// order it was put off, and the painted mark (putOffPainted) waits for all of it.
import test from 'node:test';
import assert from 'node:assert/strict';

const { nextFrame, putOffOnce, putOffIn, putOffPainted, afterNextPaint } = await import('../../editor/js/marks.js');

test('put-off work runs after the change\'s frame, one job a frame, in order, and putOffPainted waits for the last', async () => {
  const ran = [];
  nextFrame(() => ran.push(['rows', performance.now()]));
  nextFrame(() => ran.push(['fields', performance.now()]));
  assert.deepEqual(ran, [], 'nothing runs in the frame of the change');
  const asked = performance.now();
  await putOffPainted();
  assert.deepEqual(ran.map(([name]) => name), ['rows', 'fields'], 'both ran, in order');
  assert.ok(ran[0][1] - asked >= 10, 'the first waits for a frame');
  assert.ok(ran[1][1] - ran[0][1] >= 12, 'each later job has a frame of its own');
  let late = false;
  nextFrame(() => { late = true; });
  await afterNextPaint();
  await putOffPainted();
  assert.equal(late, true, 'work put off later is waited for too');
});

test('work put off once runs once for any number of asks before its frame, and again for an ask after it', async () => {
  let runs = 0;
  const soon = putOffOnce(() => { runs += 1; });
  soon(); soon(); soon();
  await putOffPainted();
  assert.equal(runs, 1);
  soon();
  await putOffPainted();
  assert.equal(runs, 2);
});

test('draws put off for one region share a frame, each once; another region has a frame of its own', async () => {
  const drawn = [];
  const drew = (name) => () => drawn.push([name, performance.now()]);
  const rows = drew('rows');
  const buttons = drew('buttons');
  putOffIn('side', rows);
  putOffIn('top', drew('toolbar'));
  putOffIn('side', buttons);
  putOffIn('side', rows);
  await putOffPainted();
  assert.deepEqual(drawn.map(([name]) => name), ['rows', 'buttons', 'toolbar'], 'each draw once, a region\'s together, regions in the order first asked');
  const at = Object.fromEntries(drawn);
  assert.ok(at.buttons - at.rows < 5, 'one region, one frame');
  assert.ok(at.toolbar - at.buttons >= 12, 'two regions, two frames');
  putOffIn('side', rows);
  await putOffPainted();
  assert.equal(drawn.filter(([name]) => name === 'rows').length, 2, 'asked again after its frame, it draws again');
});
