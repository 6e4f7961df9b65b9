// A WebM file of one VP8 video track: the EBML header, then one Segment with
// its Info, Tracks and Clusters of SimpleBlocks. A cluster starts at each key
// frame (and before a block's time would leave its 16-bit range).

import { ascii, checkedChunks, concat, endOf, uint } from './bytes.js';

// Times in the file count milliseconds.
const TIMECODE_SCALE = 1_000_000;
const CLUSTER_SPAN = 30_000;

export const IDS = {
  EBML: 0x1a45dfa3, EBMLVersion: 0x4286, EBMLReadVersion: 0x42f7, EBMLMaxIDLength: 0x42f2, EBMLMaxSizeLength: 0x42f3,
  DocType: 0x4282, DocTypeVersion: 0x4287, DocTypeReadVersion: 0x4285,
  Segment: 0x18538067, Info: 0x1549a966, TimecodeScale: 0x2ad7b1, Duration: 0x4489, MuxingApp: 0x4d80, WritingApp: 0x5741,
  Tracks: 0x1654ae6b, TrackEntry: 0xae, TrackNumber: 0xd7, TrackUID: 0x73c5, TrackType: 0x83, FlagLacing: 0x9c,
  CodecID: 0x86, DefaultDuration: 0x23e383, Video: 0xe0, PixelWidth: 0xb0, PixelHeight: 0xba,
  Cluster: 0x1f43b675, Timecode: 0xe7, SimpleBlock: 0xa3,
};

function idBytes(id) {
  const size = id > 0xffffff ? 4 : id > 0xffff ? 3 : id > 0xff ? 2 : 1;
  return uint(id, size);
}

// An element size as the shortest variable-length integer that holds it.
function sizeBytes(size) {
  let length = 1;
  while (size >= 2 ** (7 * length) - 1) length += 1;
  if (length > 8) throw new Error('The video is too large');
  const out = uint(size, length);
  out[0] |= 1 << (8 - length);
  return out;
}

function element(id, ...parts) {
  const body = concat(parts.flat());
  return concat([idBytes(id), sizeBytes(body.length), body]);
}

function unsigned(id, value) {
  let size = 1;
  while (value >= 2 ** (8 * size)) size += 1;
  return element(id, uint(value, size));
}

function float(id, value) {
  const out = new Uint8Array(8);
  new DataView(out.buffer).setFloat64(0, value);
  return element(id, out);
}

const text = (id, value) => element(id, ascii(value));

function simpleBlock(chunk, clusterTime) {
  const relative = Math.round(chunk.timestamp / 1000) - clusterTime;
  const header = new Uint8Array(4);
  header[0] = 0x81; // track 1
  new DataView(header.buffer).setInt16(1, relative);
  header[3] = chunk.key ? 0x80 : 0;
  return element(IDS.SimpleBlock, header, chunk.data);
}

function clusters(chunks) {
  const out = [];
  let time = null;
  let blocks = [];
  const close = () => { if (blocks.length) out.push(element(IDS.Cluster, unsigned(IDS.Timecode, time), blocks)); };
  for (const chunk of chunks) {
    const at = Math.round(chunk.timestamp / 1000);
    if (time === null || chunk.key || at - time > CLUSTER_SPAN) {
      close();
      time = at;
      blocks = [];
    }
    blocks.push(simpleBlock(chunk, time));
  }
  close();
  return out;
}

// The file's bytes for frames of `width` by `height` pixels.
export function muxWebm({ width, height, chunks }) {
  checkedChunks(chunks);
  const header = element(IDS.EBML,
    unsigned(IDS.EBMLVersion, 1), unsigned(IDS.EBMLReadVersion, 1), unsigned(IDS.EBMLMaxIDLength, 4),
    unsigned(IDS.EBMLMaxSizeLength, 8), text(IDS.DocType, 'webm'), unsigned(IDS.DocTypeVersion, 2), unsigned(IDS.DocTypeReadVersion, 2));
  const info = element(IDS.Info,
    unsigned(IDS.TimecodeScale, TIMECODE_SCALE), float(IDS.Duration, (endOf(chunks) - chunks[0].timestamp) / 1000),
    text(IDS.MuxingApp, 'Zorla'), text(IDS.WritingApp, 'Zorla'));
  const tracks = element(IDS.Tracks, element(IDS.TrackEntry,
    unsigned(IDS.TrackNumber, 1), unsigned(IDS.TrackUID, 1), unsigned(IDS.TrackType, 1), unsigned(IDS.FlagLacing, 0),
    text(IDS.CodecID, 'V_VP8'), unsigned(IDS.DefaultDuration, chunks[0].duration * 1000),
    element(IDS.Video, unsigned(IDS.PixelWidth, width), unsigned(IDS.PixelHeight, height))));
  return concat([header, element(IDS.Segment, info, tracks, ...clusters(chunks))]);
}
