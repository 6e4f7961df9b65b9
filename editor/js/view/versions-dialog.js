// Saved versions of the project: the form that saves one, and the history
// that lists them with a read-only preview of the one a version link names.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { parseProject, serializeProject } from '../model/document.js';
import { listSnapshots, saveSnapshot } from '../model/snapshots.js';
import { formatVersionLink } from '../model/version-link.js';
import { counterIds } from '../model/ids.js';

const newId = () => (globalThis.crypto?.randomUUID ? globalThis.crypto.randomUUID()
  : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`);

// Resolves to the stored record, or null when the form was closed.
export function saveVersionDialog({ editor, notify, idb = globalThis.indexedDB, now = () => new Date() }) {
  return new Promise((resolve) => {
    let saved = null;
    const name = h('input', { type: 'text', 'aria-label': 'Version name', placeholder: 'Version name', maxlength: '200' });
    const form = h('form', { class: 'version-form' }, [
      name,
      h('div', { class: 'button-row' }, [h('button', { type: 'submit', class: 'primary', text: 'Save Version' })]),
    ]);
    const dialog = openDialog({ title: 'Save Version', className: 'save-version-dialog', body: [form], onClose: () => resolve(saved) });
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      try {
        saved = await saveSnapshot(idb, {
          id: newId(), documentId: editor.doc.id, name: name.value, time: now().toISOString(), project: serializeProject(editor.doc),
        });
        notify(`Saved version “${saved.name}”`);
      } catch (error) {
        notify(`Saving the version failed: ${error instanceof Error ? error.message : error}`, { error: true });
      }
      dialog.close();
    });
    name.focus();
  });
}

// What a version holds, read from its own project text.
function preview(record) {
  const parsed = parseProject(record.project, counterIds(1));
  if (!parsed.ok) return h('p', { class: 'hint', text: 'This version cannot be read.' });
  const pages = parsed.doc.pages;
  return h('section', { class: 'version-preview', 'aria-label': 'Version preview' }, [
    h('h3', { text: `${record.name} (read-only)` }),
    h('p', { text: `${parsed.doc.name || 'Untitled'}: ${pages.length} page${pages.length === 1 ? '' : 's'}, saved ${record.time}` }),
    h('ul', {}, pages.map((page) => h('li', { text: `${page.name}: ${page.nodes.map((n) => n.name || n.type).join(', ') || 'no layers'}` }))),
  ]);
}

export async function versionHistoryDialog({ editor, notify, snapshotId = null, idb = globalThis.indexedDB }) {
  const documentId = editor.doc.id;
  let records = [];
  try {
    records = await listSnapshots(idb, documentId);
  } catch (error) {
    notify(`The saved versions could not be read: ${error instanceof Error ? error.message : error}`, { error: true });
  }
  const named = snapshotId === null ? null : records.find((r) => r.id === snapshotId) ?? null;
  const body = [
    ...(snapshotId !== null && !named ? [h('p', { class: 'hint', text: `The saved version “${snapshotId}” is not in this editor's history.` })] : []),
    records.length
      ? h('ul', { class: 'version-list' }, records.map((r) => h('li', { class: r === named ? 'selected' : '', text: `${r.name} — ${r.time}` })))
      : h('p', { class: 'hint', text: 'No saved versions of this project yet.' }),
  ];
  if (named) {
    const link = formatVersionLink(documentId, named.id);
    const copy = h('button', { type: 'button', text: 'Copy local version link' });
    copy.addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText(link);
        notify('Copied the version link');
      } catch (error) {
        notify(`Copying the link failed: ${error instanceof Error ? error.message : error}`, { error: true });
      }
    });
    body.push(preview(named), h('div', { class: 'button-row' }, [copy]));
  }
  return openDialog({ title: 'Version history', className: 'version-history-dialog', body });
}
