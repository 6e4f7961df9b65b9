// The snapshot local tools read while a window shares its live context: the
// document, page, selection, dirty flag and viewport. The key changes with any
// of them, so the native side can ask "anything new since this key?".

function fnv1a(text) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export function liveContextKey(editor) {
  const { zoom, panX, panY } = editor.camera;
  const parts = [editor.doc.id, editor.revision, editor.dirty, editor.pageId, editor.selection.join(','), zoom, panX, panY];
  return `r${editor.revision}-${fnv1a(JSON.stringify(parts))}`;
}

// {unchanged: true} when nothing changed since `previous`, else the snapshot
// (its artwork is added by the caller, which can draw).
export function liveContextSnapshot(editor, previous) {
  const key = liveContextKey(editor);
  if (typeof previous === 'string' && previous !== '' && previous === key) return { unchanged: true };
  const page = editor.page;
  return {
    key,
    documentId: editor.doc.id,
    documentName: editor.doc.name,
    pageId: page.id,
    pageName: page.name,
    selection: editor.selection.slice(0, 5000),
    dirty: editor.dirty,
    viewport: { zoom: editor.camera.zoom, panX: editor.camera.panX, panY: editor.camera.panY },
    artwork: null,
  };
}
