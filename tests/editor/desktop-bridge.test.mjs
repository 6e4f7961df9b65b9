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

// A project the desktop would refuse for its size is not sent: the notice
// says which file, how large it is against the limit and what to do.
test('a project over the file limit is not sent to be saved, and the notice says why', async () => {
  const { PROJECT_FILE_LIMIT } = await import('../../editor/js/actions/files.js');
  const page = await connectedPage();
  const picture = (id, chars, letter) => ({ id, type: 'image', name: id, x: 0, y: 0, width: 10, height: 10, image: `data:image/png;base64,${letter.repeat(chars)}` });
  const cases = [
    ['small', [picture('a', 1000, 'A')], true],
    ['over', [picture('a', PROJECT_FILE_LIMIT / 2, 'A'), picture('b', PROJECT_FILE_LIMIT / 2, 'A')], false],
    // Three bytes a character: a third of the limit in characters, over it in bytes.
    ['over in UTF-8 bytes', [picture('a', PROJECT_FILE_LIMIT / 3, '\u20ac')], false],
  ];
  for (const [label, nodes, sent] of cases) {
    page.native.files.clear();
    page.notices.length = 0;
    page.editor.commit({ ...page.editor.doc, name: 'bigpaste', pages: [{ ...page.editor.doc.pages[0], nodes }] });
    assert.equal(await page.window.__studioSave(), sent, label);
    assert.equal(page.native.files.size, sent ? 1 : 0, label);
    if (sent) continue;
    assert.equal(page.notices.length, 1, label);
    assert.match(page.notices[0].text,
      /^\u201Cbigpaste\.ixa\u201D was not saved: at 5\d\.\d MB it is over the 50 MB a project file can hold\. Remove some pictures or use smaller ones, then save again\.$/, label);
    assert.equal(page.notices[0].error, true);
    assert.equal(page.editor.dirty, true, label);
  }
});

// The desktop names the file chosen and says how the write ended before it
// answers; the document takes that name only once the file is written, and
// a failed write's notice is the desktop's sentence about it.
test('a save takes the file\'s name only when it succeeded; a failed one says why, naming the file', async () => {
  const page = await connectedPage();
  await page.window.__studioCommand('page');
  const chosen = (written) => async () => {
    const text = await page.window.__studioNative('save-name', 'new.ixa');
    assert.equal(JSON.parse(text).name, 'new', 'the text to write is named after the file');
    assert.equal(page.editor.doc.name, 'Untitled', 'asking for it does not rename the document');
    if (!written) {
      const notice = '\u201Cnew.ixa\u201D was not saved because that folder does not let you write in it. Choose a folder you can write to, such as your home folder.';
      await page.window.__studioNative('saved-file', { name: 'new.ixa', saved: false, notice });
      throw new Error('The operation couldn\u2019t be completed. Operation not permitted');
    }
    await page.window.__studioNative('file-name', 'new.ixa');
    return true;
  };
  page.native.saveAnswers = [chosen(false)];
  assert.equal(await page.window.__studioSave(), false);
  await page.settle();
  assert.deepEqual([page.editor.doc.name, page.native.state.name, page.native.state.dirty], ['Untitled', 'Untitled', true]);
  assert.equal(page.notices.at(-1).text,
    '\u201Cnew.ixa\u201D was not saved because that folder does not let you write in it. Choose a folder you can write to, such as your home folder.');
  assert.doesNotMatch(page.notices.at(-1).text, /Operation not permitted/);

  // The next save proposes the old name still.
  page.native.saveAnswers = [chosen(true)];
  assert.equal(await page.window.__studioSave(), true);
  await page.settle();
  assert.equal(page.native.messages.filter((m) => m.type === 'save').at(-1).name, 'Untitled.ixa');
  assert.deepEqual([page.editor.doc.name, page.native.state.name, page.native.state.dirty], ['new', 'new', false]);
});
