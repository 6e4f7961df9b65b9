// Links to a saved version of a project: "zorla-version:" and the
// percent-encoded JSON text of [1, document id, snapshot id].

const PREFIX = 'zorla-version:';

// { documentId, snapshotId } of a well-formed link, else null.
export function parseVersionLink(link) {
  if (typeof link !== 'string' || !link.startsWith(PREFIX)) return null;
  let value;
  try {
    value = JSON.parse(decodeURIComponent(link.slice(PREFIX.length)));
  } catch {
    return null;
  }
  if (!Array.isArray(value) || value.length !== 3 || value[0] !== 1) return null;
  const [, documentId, snapshotId] = value;
  if (typeof documentId !== 'string' || !documentId || typeof snapshotId !== 'string') return null;
  return { documentId, snapshotId };
}

// The link text; every character but the ASCII letters and digits is
// percent-encoded, so the link survives any desktop's URL handling.
export function formatVersionLink(documentId, snapshotId) {
  const bytes = new TextEncoder().encode(JSON.stringify([1, documentId, snapshotId]));
  let out = '';
  for (const b of bytes) {
    const c = String.fromCharCode(b);
    out += /[A-Za-z0-9]/.test(c) ? c : `%${b.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return PREFIX + out;
}
