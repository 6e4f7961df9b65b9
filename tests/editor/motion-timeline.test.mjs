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

test('"export-animation" opens the video export with the format focused, or says there is no motion', async () => {
  const page = await bootedWindow(new MemoryStorage());
  await page.start();
  assert.equal(await page.target.__studioCommand('export-animation'), false);
  assert.match(page.root.querySelector('.notices').textContent, /This page has no motion to export/);
  assert.equal(page.root.querySelector('.motion-timeline'), null);

  await page.target.__studioDocument(JSON.stringify(project({ name: 'Animated', pages: [
    { id: 'p1', name: 'One', nodes: [rect('box', 120, 40, { name: 'Box' })], motion },
  ] })));
  assert.equal(await page.target.__studioCommand('export-animation'), true);
  const section = page.root.querySelector('.motion-timeline details.animation-export');
  assert.equal(section.open, true);
  assert.equal(document.activeElement, section.querySelector('select[aria-label="Animation export format"]'));
  assert.equal(await page.target.__studioCommand('export-animation'), true);
  assert.equal(page.root.querySelectorAll('.motion-timeline').length, 1, 'asked again, the same panel stays');
  page.lifetime.abort();
});

test('while a video encodes the panel shows its progress and a Cancel that stops it', async () => {
  const { MotionTimeline } = await import('../../editor/js/view/motion-timeline.js');
  const { editorWith } = await import('./helpers.mjs');
  const editor = editorWith([rect('box', 120, 40)]);
  editor.commit({ ...editor.doc, pages: [{ ...editor.page, motion }] });
  let asked = null;
  const exportAnimation = (format, { onProgress, signal }) => new Promise((resolve, reject) => {
    asked = format;
    onProgress(5, 24);
    signal.addEventListener('abort', () => reject(signal.reason));
  });
  const parent = document.createElement('div');
  const timeline = new MotionTimeline(parent, editor, exportAnimation);
  const buttons = () => [...parent.querySelectorAll('button')];
  const cancel = buttons().find((b) => b.textContent === 'Cancel');
  assert.equal(cancel.hidden, true, 'no Cancel before an export');
  buttons().find((b) => b.textContent === 'Export animation').click();
  await settle();
  assert.equal(asked, 'mp4');
  const status = parent.querySelector('[role=status]');
  assert.equal(status.textContent, 'Encoding frame 5 of 24…');
  assert.equal(parent.querySelector('progress').hidden, false);
  assert.ok(Math.abs(parent.querySelector('progress').value - 5 / 24) < 1e-6);
  assert.equal(cancel.hidden, false);
  assert.equal(buttons().find((b) => b.textContent === 'Export animation').disabled, true);
  cancel.click();
  await settle();
  assert.equal(status.textContent, 'The animation export was cancelled');
  assert.equal(cancel.hidden, true);
  assert.equal(parent.querySelector('progress').hidden, true);
  assert.equal(buttons().find((b) => b.textContent === 'Export animation').disabled, false);
  timeline.close();
});
