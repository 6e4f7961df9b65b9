// The "motion" command's panel in a started page: what the page's motion
// holds, the video export section, and a failed export reported in place.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './dom.mjs';
import { project, rect, bootedWindow } from './helpers.mjs';

installDom();
const { MemoryStorage } = await import('../../editor/js/model/recovery.js');

const motion = {
  duration: 1, fps: 24, loop: false,
  tracks: [{ id: 't1', nodeId: 'box', property: 'x', visible: true, keyframes: [
    { id: 'k1', time: 0, value: 120, easing: 'linear' }, { id: 'k2', time: 1, value: 180, easing: 'linear' },
  ] }],
};

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

test('"motion" opens and closes the motion panel with its export section, format and button', async () => {
  const page = await bootedWindow(new MemoryStorage());
  await page.start();
  const loaded = await page.target.__studioDocument(JSON.stringify(project({ name: 'Animated', pages: [
    { id: 'p1', name: 'One', nodes: [rect('box', 120, 40, { name: 'Box' })], motion },
    { id: 'p2', name: 'Still', nodes: [] },
  ] })));
  assert.ok(loaded);
  assert.equal(await page.target.__studioCommand('motion'), true);
  const panel = page.root.querySelector('.motion-timeline');
  assert.ok(panel);
  assert.match(panel.textContent, /1 s at 24 frames per second, 1 track/);
  assert.match(panel.textContent, /Box: x, 2 keyframes/);
  const section = panel.querySelector('details.animation-export');
  const format = section.querySelector('select[aria-label="Animation export format"]');
  assert.deepEqual([...format.options].map((o) => o.value), ['mp4', 'webm']);
  const button = [...section.querySelectorAll('button')].find((b) => b.textContent === 'Export animation');
  assert.equal(button.disabled, false);

  // This document has no video encoder: the export says so where it was asked for.
  format.value = 'webm';
  format.dispatchEvent(new window.Event('change'));
  button.click();
  for (let i = 0; i < 50 && !/failed/.test(panel.textContent); i += 1) await settle();
  assert.match(section.querySelector('[role=status]').textContent, /The animation export failed: This system has no video encoder/);
  assert.equal(page.native.files.size, 0);

  // Another page without motion: nothing to export.
  page.root.querySelectorAll('.pages-list button')[1].click();
  await settle();
  assert.match(panel.textContent, /This page has no motion/);
  assert.equal(button.disabled, true);

  assert.equal(await page.target.__studioCommand('motion'), true);
  assert.equal(page.root.querySelector('.motion-timeline'), null, 'the command closes it again');
  page.lifetime.abort();
});
