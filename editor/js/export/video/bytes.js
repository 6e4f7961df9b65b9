// Big-endian byte building shared by the two container writers.

export function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// `value` as `size` bytes, most significant first (up to 2^53).
export function uint(value, size) {
  const out = new Uint8Array(size);
  let rest = value;
  for (let i = size - 1; i >= 0; i -= 1) {
    out[i] = rest % 256;
    rest = Math.floor(rest / 256);
  }
  return out;
}

export const ascii = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

// What the writers take: encoded frames in presentation order, each
// {key, timestamp, duration, data}, times in microseconds.
export function checkedChunks(chunks) {
  if (!Array.isArray(chunks) || chunks.length === 0) throw new Error('A video needs at least one frame');
  if (!chunks[0].key) throw new Error('A video must start with a key frame');
  return chunks;
}

export const endOf = (chunks) => chunks[chunks.length - 1].timestamp + chunks[chunks.length - 1].duration;
