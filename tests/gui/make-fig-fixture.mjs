// Prints a small ".fig" design file as one line of standard Base64: the
// "fig-kiwi" magic, a little-endian format version, then length-prefixed
// chunks of bytes, which is the shape the import reads.
//   node make-fig-fixture.mjs [VERSION [CHUNK_SIZE...]]
const [version = '15', ...sizes] = process.argv.slice(2);
const chunks = (sizes.length ? sizes : ['96', '320']).map(Number);
const parts = [Buffer.from('fig-kiwi', 'latin1')];
const u32 = (n) => {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(n);
  return b;
};
parts.push(u32(Number(version)));
let seed = 0x2545f491;
for (const size of chunks) {
  parts.push(u32(size));
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i += 1) {
    // xorshift: varied, repeatable bytes
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    bytes[i] = seed & 0xff;
  }
  parts.push(bytes);
}
process.stdout.write(Buffer.concat(parts).toString('base64'));
