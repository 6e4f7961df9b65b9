// A small, bounded ZIP reader: lists entries from the central directory (or,
// without one, by walking local headers) and extracts stored or deflated
// entries up to a size cap. ZIP64 entries are not read.

const EOCD = 0x06054b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const MAX_ENTRIES = 4096;

function view(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

const decoder = new TextDecoder();

function findEndRecord(bytes, dv) {
  const last = bytes.length - 22;
  for (let at = last; at >= 0 && at >= last - 65535; at -= 1) {
    if (dv.getUint32(at, true) === EOCD) return at;
  }
  return -1;
}

function centralEntries(bytes, dv, end) {
  const count = dv.getUint16(end + 10, true);
  let at = dv.getUint32(end + 16, true);
  const entries = [];
  for (let i = 0; i < count && i < MAX_ENTRIES; i += 1) {
    if (at + 46 > bytes.length || dv.getUint32(at, true) !== CENTRAL) throw new Error('Damaged ZIP directory');
    const nameLength = dv.getUint16(at + 28, true);
    const extraLength = dv.getUint16(at + 30, true);
    const commentLength = dv.getUint16(at + 32, true);
    if (at + 46 + nameLength > bytes.length) throw new Error('Damaged ZIP directory');
    entries.push({
      name: decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
      method: dv.getUint16(at + 10, true),
      compressedSize: dv.getUint32(at + 20, true),
      size: dv.getUint32(at + 24, true),
      headerOffset: dv.getUint32(at + 42, true),
    });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

// Without a directory, local headers can still be walked while their sizes are known.
function localEntries(bytes, dv) {
  const entries = [];
  let at = 0;
  while (at + 30 <= bytes.length && dv.getUint32(at, true) === LOCAL && entries.length < MAX_ENTRIES) {
    const flags = dv.getUint16(at + 6, true);
    const compressedSize = dv.getUint32(at + 18, true);
    const nameLength = dv.getUint16(at + 26, true);
    const extraLength = dv.getUint16(at + 28, true);
    if ((flags & 0x8) !== 0 && compressedSize === 0) break;
    entries.push({
      name: decoder.decode(bytes.subarray(at + 30, Math.min(bytes.length, at + 30 + nameLength))),
      method: dv.getUint16(at + 8, true),
      compressedSize,
      size: dv.getUint32(at + 22, true),
      headerOffset: at,
    });
    at += 30 + nameLength + extraLength + compressedSize;
  }
  return entries;
}

export function listZip(bytes) {
  const dv = view(bytes);
  const end = bytes.length >= 22 ? findEndRecord(bytes, dv) : -1;
  return end >= 0 ? centralEntries(bytes, dv, end) : localEntries(bytes, dv);
}

// Inflates `data` ("deflate-raw" for ZIP entries, "deflate" for zlib
// streams) into at most `maxSize` bytes. With `partial`, a stream damaged
// past its start gives what came before the damage.
export async function inflate(data, maxSize, { format = 'deflate-raw', partial = false } = {}) {
  const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream(format));
  const reader = stream.getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    let step;
    try {
      step = await reader.read();
    } catch (error) {
      if (partial && total > 0) break;
      throw error;
    }
    const { done, value } = step;
    if (done) break;
    total += value.length;
    if (total > maxSize) {
      await reader.cancel();
      throw new Error('Compressed data is too large');
    }
    chunks.push(value);
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

export async function readZipEntry(bytes, entry, maxSize) {
  const dv = view(bytes);
  const at = entry.headerOffset;
  if (at + 30 > bytes.length || dv.getUint32(at, true) !== LOCAL) throw new Error('Damaged ZIP entry');
  if (entry.compressedSize === 0xffffffff || entry.size === 0xffffffff) throw new Error('ZIP64 entries are not supported');
  const start = at + 30 + dv.getUint16(at + 26, true) + dv.getUint16(at + 28, true);
  const end = start + entry.compressedSize;
  if (end > bytes.length) throw new Error('Damaged ZIP entry');
  const data = bytes.subarray(start, end);
  if (entry.method === 0) {
    if (data.length > maxSize) throw new Error('ZIP entry is too large');
    return data;
  }
  if (entry.method === 8) return inflate(data, maxSize);
  throw new Error(`Unsupported ZIP compression method ${entry.method}`);
}
