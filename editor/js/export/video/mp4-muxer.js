// An ISO media file (MP4) of one VP8 video track, written as the VP codec
// binding for ISO files describes it: a 'vp08' sample entry with its 'vpcC'
// configuration, every frame in one chunk of the media data that follows
// the movie box.

import { ascii, checkedChunks, concat, endOf, uint } from './bytes.js';

// Sample times count microseconds, as the encoder's timestamps do.
const TRACK_SCALE = 1_000_000;
const MOVIE_SCALE = 1000;
const MATRIX = [0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000];

const u8 = (v) => uint(v, 1);
const u16 = (v) => uint(v, 2);
const u32 = (v) => uint(v, 4);
const zeros = (n) => new Uint8Array(n);

function box(type, ...parts) {
  const body = concat(parts.flat());
  return concat([u32(8 + body.length), ascii(type), body]);
}

const fullBox = (type, version, flags, ...parts) => box(type, u8(version), uint(flags, 3), ...parts);

function vp08Entry(width, height) {
  const compressor = zeros(32);
  compressor.set(ascii('VP8'), 1);
  compressor[0] = 3;
  // 8-bit 4:2:0 (chroma with the first luma sample), limited range; the
  // colour description is left unspecified, as the encoder gives none.
  const vpcC = fullBox('vpcC', 1, 0, u8(0), u8(10), u8((8 << 4) | (1 << 1)), u8(2), u8(2), u8(2), u16(0));
  return box('vp08',
    zeros(6), u16(1), // sample entry: reserved, data reference index
    zeros(16), u16(width), u16(height), u32(0x00480000), u32(0x00480000), u32(0), u16(1), compressor, u16(0x18), uint(0xffff, 2),
    vpcC);
}

// Runs of equal sample durations.
function timeToSample(durations) {
  const runs = [];
  for (const d of durations) {
    if (runs.length && runs[runs.length - 1][1] === d) runs[runs.length - 1][0] += 1;
    else runs.push([1, d]);
  }
  return fullBox('stts', 0, 0, u32(runs.length), runs.flatMap(([count, delta]) => [u32(count), u32(delta)]));
}

function movie({ width, height, chunks, mediaOffset }) {
  const end = endOf(chunks);
  const trackDuration = end - chunks[0].timestamp;
  const movieDuration = Math.round((trackDuration * MOVIE_SCALE) / TRACK_SCALE);
  const keys = chunks.flatMap((chunk, i) => (chunk.key ? [i + 1] : []));
  const stbl = box('stbl',
    fullBox('stsd', 0, 0, u32(1), vp08Entry(width, height)),
    timeToSample(chunks.map((chunk) => chunk.duration)),
    fullBox('stss', 0, 0, u32(keys.length), keys.map(u32)),
    fullBox('stsc', 0, 0, u32(1), u32(1), u32(chunks.length), u32(1)),
    fullBox('stsz', 0, 0, u32(0), u32(chunks.length), chunks.map((chunk) => u32(chunk.data.length))),
    fullBox('stco', 0, 0, u32(1), u32(mediaOffset)));
  const minf = box('minf',
    fullBox('vmhd', 0, 1, u16(0), zeros(6)),
    box('dinf', fullBox('dref', 0, 0, u32(1), fullBox('url ', 0, 1))),
    stbl);
  const mdia = box('mdia',
    fullBox('mdhd', 0, 0, u32(0), u32(0), u32(TRACK_SCALE), u32(trackDuration), u16(0x55c4), u16(0)), // language "und"
    fullBox('hdlr', 0, 0, u32(0), ascii('vide'), zeros(12), ascii('Video\0')),
    minf);
  const tkhd = fullBox('tkhd', 0, 3, u32(0), u32(0), u32(1), u32(0), u32(movieDuration), zeros(8),
    u16(0), u16(0), u16(0), u16(0), MATRIX.map(u32), u32(width * 65536), u32(height * 65536));
  const mvhd = fullBox('mvhd', 0, 0, u32(0), u32(0), u32(MOVIE_SCALE), u32(movieDuration), u32(0x00010000), u16(0x0100),
    zeros(10), MATRIX.map(u32), zeros(24), u32(2));
  return box('moov', mvhd, box('trak', tkhd, mdia));
}

// The file's bytes for frames of `width` by `height` pixels.
export function muxMp4({ width, height, chunks }) {
  checkedChunks(chunks);
  const ftyp = box('ftyp', ascii('isom'), u32(0x200), ascii('isom'), ascii('iso2'), ascii('mp41'));
  const mediaSize = chunks.reduce((n, chunk) => n + chunk.data.length, 0);
  if (8 + mediaSize > 0xffffffff) throw new Error('The video is too large');
  // The movie box's size does not depend on the offset it records.
  const probe = movie({ width, height, chunks, mediaOffset: 0 });
  const moov = movie({ width, height, chunks, mediaOffset: ftyp.length + probe.length + 8 });
  return concat([ftyp, moov, u32(8 + mediaSize), ascii('mdat'), ...chunks.map((chunk) => chunk.data)]);
}
