// Deflate through the engine's CompressionStream. Only the zlib form is used:
// the raw form is not available in every engine the page and its tests run on.

async function pipe(bytes, format) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream(format));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// zlib-wrapped deflate, as PDF's FlateDecode reads it.
export function deflate(bytes) {
  return pipe(bytes, 'deflate');
}

// Raw deflate, as ZIP entries hold it: the zlib stream without its 2-byte
// header and its 4-byte Adler-32 trailer (no preset dictionary is ever set).
export async function deflateRaw(bytes) {
  const zlib = await deflate(bytes);
  return zlib.subarray(2, zlib.length - 4);
}
