// Motion evaluated over time, and its export as VP8 video: the media stack
// started before the encoder is touched, frames encoded in order from a key
// frame, and the MP4 and WebM writers' output read back box by box and
// element by element.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readMotion, layersAt, frameTimes, ease, motionTime } from '../../editor/js/model/motion.js';
import { encodeVp8 } from '../../editor/js/export/video/encode.js';
import { muxMp4 } from '../../editor/js/export/video/mp4-muxer.js';
import { muxWebm, IDS } from '../../editor/js/export/video/webm-muxer.js';
import { exportAnimation } from '../../editor/js/export/video/animation-export.js';
import { base64ToBytes } from '../../editor/js/model/base64.js';
import { editorWith, rect } from './helpers.mjs';

// The moving rectangle of the self-test's animated fixture.
const MOTION = {
  duration: 1, fps: 24, loop: false,
  tracks: [{ id: 't1', nodeId: 'box', property: 'x', visible: true, keyframes: [
    { id: 'k1', time: 0, value: 120, easing: 'linear' },
    { id: 'k2', time: 1, value: 180, easing: 'linear' },
  ] }],
};

const xAt = (motion, time) => layersAt([rect('box', 0, 0), rect('still', 5, 5)], motion, time)[0].x;

test('a motion moves its layers through the keyframes, eased, held or looped', () => {
  const motion = readMotion({ motion: MOTION });
  assert.deepEqual([0, 0.25, 0.5, 1, 2].map((t) => xAt(motion, t)), [120, 135, 150, 180, 180]);
  const nodes = [rect('box', 0, 0), rect('still', 5, 5)];
  assert.equal(layersAt(nodes, motion, 0.5)[1], nodes[1], 'layers no track moves stay the same objects');
  assert.equal(frameTimes(motion).length, 24);
  assert.equal(frameTimes(motion)[23], 23 / 24);

  const looping = readMotion({ motion: { ...MOTION, loop: true } });
  assert.equal(xAt(looping, 1.25), 135);
  assert.equal(motionTime(looping, 2), 0);

  for (const [easing, check] of [
    ['ease-in', (v) => v < 0.5], ['ease-out', (v) => v > 0.5], ['ease-in-out', (v) => Math.abs(v - 0.5) < 1e-6],
    ['ease', (v) => v > 0.5], ['hold', (v) => v === 0], ['linear', (v) => v === 0.5], ['bounce', (v) => v === 0.5],
  ]) {
    assert.ok(check(ease(easing, 0.5)), `${easing} at half way: ${ease(easing, 0.5)}`);
    assert.ok(Math.abs(ease(easing, 1) - (easing === 'hold' ? 0 : 1)) < 1e-6, `${easing} ends where it should`);
  }
  const held = readMotion({ motion: { ...MOTION, tracks: [{ ...MOTION.tracks[0], keyframes: [{ time: 0, value: 0, easing: 'hold' }, { time: 1, value: 10 }] }] } });
  assert.deepEqual([0.99, 1].map((t) => xAt(held, t)), [0, 10]);
});

test('motion data from a file is read with bounds; what cannot be played is left out', () => {
  for (const motion of [undefined, null, 3, [], {}, { duration: 0 }, { duration: -1 }, { duration: Infinity }, { duration: '1' }]) {
    assert.equal(readMotion({ motion }), null, JSON.stringify(motion));
  }
  const read = readMotion({ motion: {
    duration: 1e9, fps: 1000, tracks: [
      ...MOTION.tracks,
      { nodeId: 'box', property: 'fill', keyframes: [{ time: 0, value: 1 }] },
      { nodeId: 'box', property: 'y', visible: false, keyframes: [{ time: 0, value: 1 }] },
      { nodeId: 'box', property: 'y', keyframes: [{ time: 5, value: 'far' }, { time: 2, value: 20 }, { time: -4, value: 10 }] },
      { nodeId: 7, property: 'x', keyframes: [{ time: 0, value: 1 }] },
      null,
    ],
  } });
  assert.equal(read.duration, 600);
  assert.equal(read.fps, 60);
  assert.deepEqual(read.tracks.map((t) => t.property), ['x', 'y']);
  assert.deepEqual(read.tracks[1].keyframes.map((k) => [k.time, k.value]), [[0, 10], [2, 20]], 'keyframes sorted, times clamped, unusable values left out');
});

// WebCodecs stand-ins that log every call and give chunks of known bytes.
function fakeCodecs({ supported = true } = {}) {
  const log = [];
  class VideoFrame {
    constructor(source, init) {
      log.push(['frame', init.timestamp, init.duration, source instanceof Uint8ClampedArray ? `rgba ${init.codedWidth}x${init.codedHeight}` : source.kind]);
      this.timestamp = init.timestamp;
    }
    close() { log.push(['close', this.timestamp]); }
  }
  class VideoEncoder {
    static async isConfigSupported(config) {
      log.push(['encoder.isConfigSupported', config.codec]);
      return { supported, config };
    }
    #pending = [];
    #output;
    state = 'unconfigured';
    constructor({ output }) {
      log.push(['new VideoEncoder']);
      this.#output = output;
    }
    configure(config) { log.push(['configure', config.codec, config.width, config.height]); this.state = 'configured'; }
    encode(frame, { keyFrame }) {
      log.push(['encode', frame.timestamp, keyFrame]);
      const bytes = Uint8Array.from({ length: 5 + this.#pending.length }, (_, i) => (frame.timestamp + i) & 255);
      this.#pending.push({ type: keyFrame ? 'key' : 'delta', timestamp: frame.timestamp, byteLength: bytes.length, copyTo: (to) => to.set(bytes) });
    }
    async flush() { for (const chunk of this.#pending.splice(0).reverse()) this.#output(chunk); }
    close() { this.state = 'closed'; }
  }
  const VideoDecoder = {
    async isConfigSupported(config) {
      log.push(['decoder.isConfigSupported', config.codec]);
      return { supported: true, config };
    },
  };
  return { log, codecs: { VideoDecoder, VideoEncoder, VideoFrame } };
}

test('the media stack starts through the decoder before any encoder call, and frames are encoded from a key frame', async () => {
  const { log, codecs } = fakeCodecs();
  const asked = [];
  const chunks = await encodeVp8({
    codecs, width: 64, height: 32, fps: 4, times: [0, 0.25, 0.5, 0.75], end: 1,
    frame: async (time) => { asked.push(time); return time < 0.5 ? { kind: 'canvas' } : { data: new Uint8ClampedArray(64 * 32 * 4), width: 64, height: 32 }; },
  });
  const first = (name) => log.findIndex((entry) => entry[0] === name);
  assert.equal(first('decoder.isConfigSupported'), 0, 'the decoder is the first media call');
  assert.ok(first('encoder.isConfigSupported') > 0 && first('new VideoEncoder') > first('encoder.isConfigSupported'));
  assert.deepEqual(log.find((e) => e[0] === 'configure'), ['configure', 'vp8', 64, 32]);
  assert.deepEqual(asked, [0, 0.25, 0.5, 0.75]);
  assert.deepEqual(log.filter((e) => e[0] === 'encode'), [['encode', 0, true], ['encode', 250000, false], ['encode', 500000, false], ['encode', 750000, false]]);
  assert.deepEqual(log.filter((e) => e[0] === 'frame').map((e) => e[3]), ['canvas', 'canvas', 'rgba 64x32', 'rgba 64x32']);
  assert.equal(log.filter((e) => e[0] === 'close').length, 4, 'every frame is closed');
  assert.deepEqual(chunks.map((c) => [c.timestamp, c.duration, c.key]), [[0, 250000, true], [250000, 250000, false], [500000, 250000, false], [750000, 250000, false]],
    'chunks come back in time order with durations from the frame times');

  const refused = fakeCodecs({ supported: false });
  await assert.rejects(encodeVp8({ codecs: refused.codecs, width: 64, height: 32, fps: 4, times: [0], end: 1, frame: async () => ({ kind: 'canvas' }) }), /cannot encode/);
  assert.equal(refused.log.some((e) => e[0] === 'new VideoEncoder'), false);
  await assert.rejects(encodeVp8({ codecs: {}, width: 2, height: 2, fps: 1, times: [0], end: 1, frame: async () => null }), /no video encoder/);
});

// Chunks of a 1 s video at 24 frames per second, a key frame every 12.
const CHUNKS = Array.from({ length: 24 }, (_, i) => {
  const timestamp = Math.round((i * 1e6) / 24);
  return { key: i % 12 === 0, timestamp, duration: Math.round(((i + 1) * 1e6) / 24) - timestamp, data: Uint8Array.from({ length: 20 + i }, (_, j) => (i * 31 + j) & 255) };
});

// ISO boxes: {type, at, size, children} for the containers this file has.
const CONTAINERS = new Set(['moov', 'trak', 'mdia', 'minf', 'dinf', 'stbl']);
function readBoxes(bytes, start = 0, end = bytes.length) {
  const view = new DataView(bytes.buffer, bytes.byteOffset);
  const out = [];
  for (let at = start; at < end;) {
    const size = view.getUint32(at);
    assert.ok(size >= 8 && at + size <= end, `box at ${at} fits its parent`);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const item = { type, at, size, body: bytes.subarray(at + 8, at + size) };
    if (CONTAINERS.has(type)) item.children = readBoxes(bytes, at + 8, at + size);
    if (type === 'stsd') item.children = readBoxes(bytes, at + 16, at + size);
    if (type === 'vp08') item.children = readBoxes(bytes, at + 8 + 78, at + size);
    out.push(item);
    at += size;
  }
  return out;
}
function find(boxes, path) {
  const [type, ...rest] = path.split('/');
  const found = boxes.find((b) => b.type === type);
  assert.ok(found, `box ${type}`);
  return rest.length ? find(found.children ?? [], rest.join('/')) : found;
}
const u32s = (body, from) => { const v = new DataView(body.buffer, body.byteOffset, body.length); return (i) => v.getUint32(from + 4 * i); };

test('the MP4 writer gives ftyp isom, a moov with a vp08 sample entry and vpcC, and every frame in mdat', () => {
  const bytes = muxMp4({ width: 500, height: 160, chunks: CHUNKS });
  const top = readBoxes(bytes);
  assert.deepEqual(top.map((b) => b.type), ['ftyp', 'moov', 'mdat']);
  assert.equal(String.fromCharCode(...top[0].body.subarray(0, 4)), 'isom');
  const stbl = 'moov/trak/mdia/minf/stbl';
  const entry = find(top, `${stbl}/stsd/vp08`);
  const ev = new DataView(entry.body.buffer, entry.body.byteOffset);
  assert.deepEqual([ev.getUint16(24), ev.getUint16(26)], [500, 160]);
  const vpcC = find(top, `${stbl}/stsd/vp08/vpcC`).body;
  assert.deepEqual([vpcC[0], vpcC[4], vpcC[6] >> 4, vpcC.length], [1, 0, 8, 12], 'version 1, profile 0, 8-bit, no initialization data');

  const mvhd = find(top, 'moov/mvhd').body;
  assert.deepEqual([u32s(mvhd, 4)(2), u32s(mvhd, 4)(3)], [1000, 1000], 'the movie lasts 1000 ms');
  const mdhd = find(top, 'moov/trak/mdia/mdhd').body;
  assert.deepEqual([u32s(mdhd, 4)(2), u32s(mdhd, 4)(3)], [1e6, 1e6]);
  const tkhd = find(top, 'moov/trak/tkhd').body;
  assert.deepEqual([u32s(tkhd, 76)(0) / 65536, u32s(tkhd, 76)(1) / 65536], [500, 160]);
  assert.equal(String.fromCharCode(...find(top, 'moov/trak/mdia/hdlr').body.subarray(8, 12)), 'vide');

  const stts = u32s(find(top, `${stbl}/stts`).body, 4);
  let samples = 0;
  let total = 0;
  for (let i = 0; i < stts(0); i += 1) { samples += stts(1 + 2 * i); total += stts(1 + 2 * i) * stts(2 + 2 * i); }
  assert.deepEqual([samples, total], [24, 1e6]);
  const stss = u32s(find(top, `${stbl}/stss`).body, 4);
  assert.deepEqual([stss(0), stss(1), stss(2)], [2, 1, 13], 'key frames are sync samples');
  const stsz = u32s(find(top, `${stbl}/stsz`).body, 4);
  assert.deepEqual(Array.from({ length: stsz(1) }, (_, i) => stsz(2 + i)), CHUNKS.map((c) => c.data.length));
  const offset = u32s(find(top, `${stbl}/stco`).body, 4)(1);
  assert.equal(offset, top[2].at + 8, 'the chunk offset points at the media data');
  let at = offset;
  for (const chunk of CHUNKS) {
    assert.deepEqual(bytes.subarray(at, at + chunk.data.length), chunk.data);
    at += chunk.data.length;
  }
  assert.equal(at, bytes.length);
  assert.throws(() => muxMp4({ width: 2, height: 2, chunks: [{ ...CHUNKS[1], key: false }] }), /key frame/);
  assert.throws(() => muxMp4({ width: 2, height: 2, chunks: [] }), /at least one frame/);
});

// EBML elements: {id, size, data, children} for the master elements.
const MASTERS = new Set([IDS.EBML, IDS.Segment, IDS.Info, IDS.Tracks, IDS.TrackEntry, IDS.Video, IDS.Cluster]);
function vint(bytes, at, keepMarker) {
  const first = bytes[at];
  let length = 1;
  while (length <= 8 && !(first & (0x80 >> (length - 1)))) length += 1;
  assert.ok(length <= 8, `a variable-length integer at ${at}`);
  let value = keepMarker ? first : first & (0xff >> length);
  for (let i = 1; i < length; i += 1) value = value * 256 + bytes[at + i];
  return { value, length };
}
function readEbml(bytes, start = 0, end = bytes.length) {
  const out = [];
  for (let at = start; at < end;) {
    const id = vint(bytes, at, true);
    const size = vint(bytes, at + id.length, false);
    const from = at + id.length + size.length;
    assert.ok(from + size.value <= end, `element ${id.value.toString(16)} fits its parent`);
    const item = { id: id.value, data: bytes.subarray(from, from + size.value) };
    if (MASTERS.has(id.value)) item.children = readEbml(bytes, from, from + size.value);
    out.push(item);
    at = from + size.value;
  }
  return out;
}
const child = (el, id) => el.children.find((c) => c.id === id);
const number = (el) => el.data.reduce((n, b) => n * 256 + b, 0);
const string = (el) => String.fromCharCode(...el.data);

test('the WebM writer gives an EBML header, a Segment with V_VP8 Tracks, and Clusters whose times give back the frames', () => {
  const bytes = muxWebm({ width: 500, height: 160, chunks: CHUNKS });
  assert.deepEqual([...bytes.subarray(0, 4)], [0x1a, 0x45, 0xdf, 0xa3]);
  const [header, segment, ...rest] = readEbml(bytes);
  assert.equal(rest.length, 0);
  assert.equal(string(child(header, IDS.DocType)), 'webm');
  assert.equal(segment.id, IDS.Segment);
  const info = child(segment, IDS.Info);
  assert.equal(number(child(info, IDS.TimecodeScale)), 1e6);
  const duration = child(info, IDS.Duration).data;
  assert.equal(new DataView(duration.buffer, duration.byteOffset, 8).getFloat64(0), 1000);
  const track = child(child(segment, IDS.Tracks), IDS.TrackEntry);
  assert.equal(string(child(track, IDS.CodecID)), 'V_VP8');
  assert.equal(number(child(track, IDS.TrackType)), 1);
  const video = child(track, IDS.Video);
  assert.deepEqual([number(child(video, IDS.PixelWidth)), number(child(video, IDS.PixelHeight))], [500, 160]);

  const clusters = segment.children.filter((c) => c.id === IDS.Cluster);
  assert.deepEqual(clusters.map((c) => number(child(c, IDS.Timecode))), [0, 500], 'a cluster starts at each key frame');
  const blocks = clusters.flatMap((cluster) => cluster.children.filter((c) => c.id === IDS.SimpleBlock).map((block) => {
    const view = new DataView(block.data.buffer, block.data.byteOffset);
    assert.equal(block.data[0], 0x81, 'track 1');
    return { time: number(child(cluster, IDS.Timecode)) + view.getInt16(1), key: (block.data[3] & 0x80) !== 0, data: block.data.subarray(4) };
  }));
  assert.deepEqual(blocks.map((b) => b.time), CHUNKS.map((c) => Math.round(c.timestamp / 1000)));
  assert.deepEqual(blocks.map((b) => b.key), CHUNKS.map((c) => c.key));
  blocks.forEach((b, i) => assert.deepEqual(b.data, CHUNKS[i].data));

  // A long stretch without key frames is split before block times leave 16 bits.
  const long = Array.from({ length: 5 }, (_, i) => ({ key: i === 0, timestamp: i * 20e6, duration: 20e6, data: new Uint8Array([i]) }));
  const times = readEbml(muxWebm({ width: 2, height: 2, chunks: long }))[1].children.filter((c) => c.id === IDS.Cluster).map((c) => number(child(c, IDS.Timecode)));
  assert.deepEqual(times, [0, 40000, 80000]);
});

test('an animation export encodes the frames the caller draws and saves "<name>.mp4" and "<name>.webm" through the desktop', async () => {
  const editor = editorWith([rect('box', 120, 40, { width: 80, height: 80 })]);
  editor.commit({ ...editor.doc, name: 'Animated', pages: [{ ...editor.page, motion: { ...MOTION, duration: 0.5 } }] });
  const saved = [];
  const host = { save: async (name, data, base64) => { saved.push({ name, bytes: base64ToBytes(data), base64 }); return true; } };
  const drawn = [];
  const carried = [];
  const frames = (page, motion, ids, { fontCss }) => {
    carried.push(fontCss);
    return { width: 64, height: 32, frame: async (time) => { drawn.push([time, layersAt(page.nodes, motion, time)[0].x, ids.length]); return { kind: 'canvas' }; } };
  };
  const fonts = { faceRules: async (nodes) => `@font-face{/* ${nodes.length} */}` };
  const { codecs } = fakeCodecs();
  assert.equal(await exportAnimation({ editor, host, format: 'mp4', frames, codecs, fonts }), 'Exported Animated.mp4');
  assert.deepEqual(carried, ['@font-face{/* 1 */}'], 'the frames carry the fonts of the page\'s layers');
  assert.equal(drawn.length, 12);
  assert.deepEqual(drawn[6], [0.25, 135, 0], 'frames of the page at each frame time');
  editor.selectAll();
  assert.equal(await exportAnimation({ editor, host, format: 'webm', frames, codecs }), 'Exported Animated.webm');
  assert.equal(drawn[12][2], 1, 'the selection is what is drawn when there is one');
  assert.deepEqual(saved.map((s) => [s.name, s.base64]), [['Animated.mp4', true], ['Animated.webm', true]]);
  assert.equal(String.fromCharCode(...saved[0].bytes.subarray(4, 8)), 'ftyp');
  assert.deepEqual([...saved[1].bytes.subarray(0, 4)], [0x1a, 0x45, 0xdf, 0xa3]);

  // Through the page's Files: the file the desktop wrote, or its sentence.
  const outcomes = [{ saved: true, name: 'Renamed.mp4', notice: null }, { saved: false, name: 'Animated.mp4', notice: '“Animated.mp4” was not saved because the disk is full.' },
    { saved: false, name: 'Animated.mp4', notice: null }];
  const saveFile = async () => outcomes.shift();
  for (const expected of ['Exported Renamed.mp4', '“Animated.mp4” was not saved because the disk is full.', 'The animation was not saved']) {
    assert.equal(await exportAnimation({ editor, saveFile, format: 'mp4', frames, codecs }), expected);
  }

  editor.commit({ ...editor.doc, pages: [{ ...editor.page, motion: undefined }] });
  await assert.rejects(exportAnimation({ editor, host, format: 'mp4', frames, codecs }), /no motion/);
  await assert.rejects(exportAnimation({ editor, host, format: 'gif', frames, codecs }), /Unknown video format/);
});

test('an animation export reports each encoded frame and stops between frames when cancelled, saving nothing', async () => {
  const editor = editorWith([rect('box', 120, 40, { width: 80, height: 80 })]);
  editor.commit({ ...editor.doc, name: 'Animated', pages: [{ ...editor.page, motion: { ...MOTION, duration: 0.5 } }] });
  const saved = [];
  const host = { save: async (name) => { saved.push(name); return true; } };
  const running = new AbortController();
  const progress = [];
  const frames = () => ({ width: 64, height: 32, frame: async () => ({ kind: 'canvas' }) });
  const onProgress = (done, total) => {
    progress.push([done, total]);
    if (done === 3) running.abort(new DOMException('Cancelled', 'AbortError'));
  };
  const { codecs } = fakeCodecs();
  await assert.rejects(exportAnimation({ editor, host, format: 'mp4', frames, codecs, onProgress, signal: running.signal }), /Cancelled/);
  assert.deepEqual(progress, [[1, 12], [2, 12], [3, 12]], 'no frame is encoded after the cancel');
  assert.deepEqual(saved, []);

  const all = [];
  await exportAnimation({ editor, host, format: 'webm', frames, codecs, onProgress: (done, total) => all.push(`${done}/${total}`) });
  assert.deepEqual(all, Array.from({ length: 12 }, (_, i) => `${i + 1}/12`));
  assert.deepEqual(saved, ['Animated.webm']);
});

// Twelve VP8 frames of a 64×32 square moving right, as WebKit's WebCodecs
// encoder gave them (one second at 12 frames per second).
const ENCODED = JSON.parse(readFileSync(new URL('./vp8-frames.json', import.meta.url), 'utf8'))
  .map((chunk) => ({ ...chunk, data: Uint8Array.from(Buffer.from(chunk.data, 'base64')) }));

test('GStreamer reads both files as one second of 64×32 VP8 and decodes every frame', () => {
  const folder = mkdtempSync(join(tmpdir(), 'zorla-video-'));
  try {
    for (const [name, mux, demux] of [['a.mp4', muxMp4, 'qtdemux'], ['a.webm', muxWebm, 'matroskademux']]) {
      const file = join(folder, name);
      writeFileSync(file, mux({ width: 64, height: 32, chunks: ENCODED }));
      const found = execFileSync('gst-discoverer-1.0', [file], { encoding: 'utf8', timeout: 20000 });
      assert.match(found, /Duration: 0:00:01\.000000000/, `${name}: ${found}`);
      assert.match(found, /video #1: VP8\s/, name);
      assert.match(found, /Width: 64\s+Height: 32\s/, name);
      assert.match(found, /Frame rate: 12\/1/, name);
      const frames = join(folder, `${name}-%02d.png`);
      execFileSync('gst-launch-1.0', ['-q', 'filesrc', `location=${file}`, '!', demux, '!', 'vp8dec', '!', 'videoconvert', '!', 'pngenc', '!', 'multifilesink', `location=${frames}`], { timeout: 20000 });
      assert.equal(readdirSync(folder).filter((f) => f.startsWith(`${name}-`)).length, 12, `${name} decodes to 12 frames`);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
