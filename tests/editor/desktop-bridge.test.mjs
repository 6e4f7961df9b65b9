import test from 'node:test';
import assert from 'node:assert/strict';
import { connectedPage, project } from './helpers.mjs';

const types = (native) => native.messages.map((m) => m.type);

test('start-up asks for the bootstrap, reports the state and then declares ready', async () => {
  const page = await connectedPage({ kind: 'new', command: 'new-whiteboard' });
  assert.equal(page.connected, true);
  assert.deepEqual(types(page.native), ['bootstrap', 'state', 'ready']);
  assert.equal(page.native.state.name, 'Untitled whiteboard');
  assert.equal(page.native.state.dirty, false);
  assert.equal(page.native.ready, true);
});

test('an imported .fig reports a dirty document before it is ready', async () => {
  const page = await connectedPage({ kind: 'fig', name: 'Synthetic', data: btoa('fig-kiwi\u0001\u0000\u0000\u0000') });
  const state = page.native.messages.find((m) => m.type === 'state').state;
  assert.equal(state.dirty, true);
  assert.equal(state.name, 'Synthetic');
});

test('every change is reported, and a command sent without effect changes no revision', async () => {
  const page = await connectedPage();
  const first = page.native.state.revision;
  assert.equal(await page.window.__studioCommand('page'), true);
  await page.settle();
  assert.equal(page.native.state.dirty, true);
  assert.ok(page.native.state.revision > first);
  const revision = page.native.state.revision;
  assert.equal(await page.window.__studioCommand('delete'), false, 'nothing selected');
  assert.equal(await page.window.__studioCommand('no-such-command'), false);
  await page.settle();
  assert.equal(page.native.state.revision, revision);
  const states = page.native.messages.filter((m) => m.type === 'state').length;
  await page.window.__studioCommand('zoom-in');
  await page.settle();
  assert.equal(page.native.messages.filter((m) => m.type === 'state').length, states, 'camera moves are not document changes');
});

test('a save resolves true only after the window has taken the clean state', async () => {
  const page = await connectedPage();
  await page.window.__studioCommand('page');
  await page.settle();
  const release = page.hold('state');
  let resolved = false;
  const saving = page.window.__studioSave().then((value) => { resolved = true; return value; });
  await page.settle();
  assert.equal(page.native.files.size, 1, 'the project was written');
  assert.equal(resolved, false, 'not resolved while the clean state is unanswered');
  release();
  assert.equal(await saving, true);
  assert.equal(page.native.state.dirty, false);
  const [name, file] = [...page.native.files][0];
  assert.equal(name, 'Untitled.ixa');
  const saved = JSON.parse(file.data);
  assert.deepEqual([saved.format, saved.version, saved.id], ['tessaron-ui', 2, page.editor.doc.id]);
  assert.equal(saved.pages.length, 2);
});

test('a refused or cancelled save resolves false and leaves the document dirty', async () => {
  const page = await connectedPage();
  await page.window.__studioCommand('page');
  const refusal = '.fig source files cannot be overwritten. Choose a .ixa project or another export format.';
  page.native.saveAnswers = [new Error(`The operation couldn\u2019t be completed. (${refusal} error 5.)`), false];
  assert.equal(await page.window.__studioSave(), false);
  // In plain words: the sentence without the desktop's error domain and code.
  assert.equal(page.notices.at(-1).text, `The project was not saved: ${refusal}`);
  assert.equal(await page.window.__studioSave(), false);
  await page.settle();
  assert.equal(page.native.state.dirty, true);
  assert.equal(page.native.files.size, 0);
  assert.equal(await page.window.__studioSave(), true, 'the window can save again');
});

test('save-as asks for a destination; saving twice at once saves once', async () => {
  const page = await connectedPage();
  await page.window.__studioCommand('save-as');
  assert.equal(page.native.messages.find((m) => m.type === 'save').saveAs, true);
  const release = page.hold('save');
  const first = page.window.__studioSave();
  assert.equal(await page.window.__studioSave(), false);
  release();
  assert.equal(await first, true);
});

test('the state and document functions, and refusals of the native requests', async () => {
  const page = await connectedPage();
  const state = await page.window.__studioState();
  assert.equal(state.id, page.editor.doc.id);
  assert.equal(await page.window.__studioDocument(JSON.stringify(project({ name: 'Loaded' }))), true);
  await page.settle();
  assert.deepEqual([page.native.state.id, page.native.state.name, page.native.state.dirty], ['project-1', 'Loaded', false]);
  assert.equal(await page.window.__studioDocument('{"format":"nope"}'), false);
  assert.equal(page.editor.doc.id, 'project-1');
  await assert.rejects(page.window.__studioNative('no-such-request'), /Unsupported request/);
});

test('the state carries the page\'s appearance, and a new choice is reported at once', async () => {
  const page = await connectedPage();
  assert.equal(page.native.state.appearance, 'system');
  assert.equal((await page.window.__studioState()).appearance, 'system');
  const states = page.native.messages.filter((m) => m.type === 'state').length;
  page.ui.chooseAppearance('dark');
  await page.settle();
  assert.equal(page.native.state.appearance, 'dark');
  assert.equal(page.native.messages.filter((m) => m.type === 'state').length, states + 1);
});

test('refusals of the desktop read as their sentence or system text', async () => {
  const { plainMessage } = await import('../../editor/js/actions/files.js');
  const cases = [
    ['The operation couldn\u2019t be completed. (Exports cannot replace a .ixa project. Choose a different filename. error 6.)',
      'Exports cannot replace a .ixa project. Choose a different filename.'],
    ['The operation couldn\u2019t be completed. Permission denied', 'Permission denied'],
    ['Another save is in progress or export is invalid', 'Another save is in progress or export is invalid'],
    ['The operation couldn\u2019t be completed.', 'The operation couldn\u2019t be completed.'],
  ];
  for (const [text, plain] of cases) assert.equal(plainMessage(text), plain, text);
});
