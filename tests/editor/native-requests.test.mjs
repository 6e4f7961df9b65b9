import test from 'node:test';
import assert from 'node:assert/strict';
import { connectedPage, project, rect } from './helpers.mjs';

const fileBoot = (overrides = {}) => ({ kind: 'file', raw: JSON.stringify(project(overrides)) });
const changed = JSON.stringify(project({ name: 'Changed outside' }));

test('a changed saved file is taken only when the page has nothing unsaved', async () => {
  const page = await connectedPage(fileBoot());
  assert.equal(await page.window.__studioNative('external-document', JSON.stringify(project({ id: 'someone-else' }))), 'refused');
  assert.equal(await page.window.__studioNative('external-document', 'not json'), 'refused');

  const release = page.hold('save');
  const saving = page.window.__studioSave();
  assert.equal(await page.window.__studioNative('external-document', changed), 'busy');
  release();
  await saving;

  page.editor.setEditing(true);
  assert.equal(await page.window.__studioNative('external-document', changed), 'busy');
  page.editor.setEditing(false);

  await page.window.__studioCommand('page');
  assert.equal(await page.window.__studioNative('external-document', changed), 'dirty');
  assert.equal(page.editor.doc.name, 'Plan');

  await page.window.__studioCommand('undo');
  assert.equal(await page.window.__studioNative('external-document', changed), 'reloaded');
  await page.settle();
  assert.deepEqual([page.native.state.name, page.native.state.dirty], ['Changed outside', false]);

  // One step: undo shows the earlier content as unsaved, redo the file again.
  await page.window.__studioCommand('undo');
  assert.deepEqual([page.editor.doc.name, page.editor.dirty], ['Plan', true]);
  await page.window.__studioCommand('redo');
  assert.deepEqual([page.editor.doc.name, page.editor.dirty], ['Changed outside', false]);
});

test('revert shows the saved file clean; a restored version is an undoable edit', async () => {
  const page = await connectedPage(fileBoot());
  await page.window.__studioCommand('page');
  assert.equal(await page.window.__studioNative('revert', changed), true);
  assert.deepEqual([page.editor.doc.name, page.editor.dirty, page.editor.doc.pages.length], ['Changed outside', false, 1]);

  assert.equal(await page.window.__studioNative('restore-version', JSON.stringify(project({ name: 'Older' }))), true);
  assert.deepEqual([page.editor.doc.name, page.editor.dirty], ['Older', true]);
  await page.window.__studioCommand('undo');
  assert.deepEqual([page.editor.doc.name, page.editor.dirty], ['Changed outside', false]);

  await assert.rejects(page.window.__studioNative('revert', JSON.stringify(project({ id: 'other' }))), /belongs to another project/);
  await assert.rejects(page.window.__studioNative('restore-version', '[]'), /Invalid Tessaron project/);
});

test('a sampled colour joins the recent colours with a notice; the accent colour must be hex', async () => {
  const page = await connectedPage(fileBoot({ pages: [{ id: 'p', nodes: [rect('a', 0, 0)] }] }));
  page.editor.select(['a']);
  assert.equal(await page.window.__studioNative('screen-color', { srgb: '#12AB34', p3: '#20a838' }), '#12ab34');
  assert.equal(await page.window.__studioNative('screen-color', { srgb: '#336699', p3: '#406595' }), '#336699');
  assert.deepEqual(page.ui.recentColours, ['#336699', '#12ab34']);
  assert.deepEqual(page.notices.map((n) => n.text), ['Sampled #12ab34', 'Sampled #336699']);
  // Sampling is no edit.
  assert.deepEqual([page.editor.dirty, page.editor.page.nodes[0].fill], [false, '#ff0000']);
  for (const bad of [{ srgb: 'red' }, { p3: '#406595' }, '#336699', null]) {
    await assert.rejects(page.window.__studioNative('screen-color', bad), /invalid/);
  }
  assert.equal(page.ui.recentColours.length, 2);

  assert.equal(await page.window.__studioNative('system-accent', '#0A84FF'), true);
  assert.equal(page.ui.accent, '#0a84ff');
  for (const bad of ['red; }', '#0a84ff; color: red', '#0a84f', 42, null]) {
    await assert.rejects(page.window.__studioNative('system-accent', bad), /invalid/);
  }
  assert.equal(page.ui.accent, '#0a84ff');
});

test('the live context answers "unchanged" until something it shows changes', async () => {
  const page = await connectedPage(fileBoot({ pages: [{ id: 'p', name: 'Home', nodes: [rect('a', 0, 0)] }] }));
  const first = await page.window.__studioNative('live-context', '');
  assert.deepEqual(
    [first.documentId, first.documentName, first.pageId, first.pageName, first.selection, first.dirty],
    ['project-1', 'Plan', 'p', 'Home', [], false],
  );
  assert.deepEqual(first.artwork, { mime: 'image/png', width: 1, height: 1, scope: 'page', data: 'iVBORw0KGgo=' });
  assert.ok(['zoom', 'panX', 'panY'].every((k) => Number.isFinite(first.viewport[k])));
  assert.deepEqual(await page.window.__studioNative('live-context', first.key), { unchanged: true });
  page.editor.select(['a']);
  const second = await page.window.__studioNative('live-context', first.key);
  assert.notEqual(second.key, first.key);
  assert.deepEqual(second.selection, ['a']);
  assert.equal(second.artwork.scope, 'selection');
  await page.window.__studioCommand('zoom-in');
  assert.notEqual((await page.window.__studioNative('live-context', second.key)).key, second.key);
});

test('the other requests: notices, drag names, fonts', async () => {
  const page = await connectedPage(fileBoot({ name: 'Plan/v2' }));
  assert.equal(await page.window.__studioNative('external-notice', 'The saved file changed outside Zorla.'), true);
  assert.equal(page.notices.at(-1).text, 'The saved file changed outside Zorla.');
  assert.equal(await page.window.__studioNative('drag-asset-name'), 'Plan-v2');
  await page.window.__studioCommand('page');
  assert.equal(await page.window.__studioNative('drag-asset-name'), 'Plan-v2 - Page 2');
  assert.equal(await page.window.__studioNative('fonts-changed'), true);
});

test('a version link of this project opens its version history; others are refused', async () => {
  const page = await connectedPage(fileBoot());
  const link = (json) => `zorla-version:${encodeURIComponent(JSON.stringify(json))}`;
  assert.equal(await page.window.__studioNative('version-link', link([1, 'project-1', 'snap 7'])), true);
  assert.equal(page.ui.versionHistory, 'snap 7');
  // Written without escapes, as the desktop may pass it on.
  assert.equal(await page.window.__studioNative('version-link', 'zorla-version:[1,"project-1","s2"]'), true);
  assert.equal(page.ui.versionHistory, 's2');
  await assert.rejects(page.window.__studioNative('version-link', link([1, 'project-2', 's'])), /another project/);
  const refused = [link([2, 'project-1', 's']), link([1, 'project-1']), link([1, '', 's']), 'zorla-version:%E0%A4%A', 'https://example.com/'];
  for (const bad of refused) {
    await assert.rejects(page.window.__studioNative('version-link', bad), /not a Zorla version link/, bad);
  }
  assert.equal(page.ui.versionHistory, 's2');
});

test('an empty page has no artwork, and a failed drawing leaves it out', async () => {
  const page = await connectedPage(fileBoot());
  assert.equal((await page.window.__studioNative('live-context', '')).artwork, null);
  await page.window.__studioCommand('insert-rectangle');
  page.ui.renderRaster = async () => { throw new Error('no canvas'); };
  const snapshot = await page.window.__studioNative('live-context', '');
  assert.equal(snapshot.artwork, null);
  assert.deepEqual(snapshot.selection.length, 1);
});

test('a document without a name of its own takes its file\'s name, and it is no edit', async () => {
  const page = await connectedPage(fileBoot({ name: 'Untitled' }));
  await page.window.__studioCommand('page');
  const before = page.editor.version;
  const renamed = await page.window.__studioNative('file-name', 'Board plan.ixa');
  // The answer is the project as it is now to be written.
  assert.equal(JSON.parse(renamed).name, 'Board plan');
  assert.equal(JSON.parse(renamed).pages.length, 2);
  await page.settle();
  assert.deepEqual([page.editor.doc.name, page.editor.version, page.native.state.name], ['Board plan', before, 'Board plan']);
  assert.equal((await page.files.exportData('svg')).name, 'Board plan.svg');
  assert.equal(await page.window.__studioNative('drag-asset-name'), 'Board plan - Page 2');
  // Undo goes back over the edit, not the name; the name is now its own.
  await page.window.__studioCommand('undo');
  assert.deepEqual([page.editor.doc.name, page.editor.dirty], ['Board plan', false]);
  assert.equal(await page.window.__studioNative('file-name', 'Other.ixa'), null);
  assert.equal(page.editor.doc.name, 'Board plan');

  // A name of its own stays.
  const named = await connectedPage(fileBoot({ name: 'Roadmap' }));
  assert.equal(await named.window.__studioNative('file-name', 'Board.ixa'), null);
  assert.equal(named.editor.doc.name, 'Roadmap');
});
