// Frames to VP8 with WebCodecs. `codecs` holds VideoDecoder, VideoEncoder
// and VideoFrame (the page's own, or stand-ins in tests).

// On WebKitGTK 2.50 the web process crashed when VideoEncoder.isConfigSupported
// was the page's first media call; asking the decoder first starts the media
// stack safely. Asked once per set of codecs (the page has one).
const started = new WeakMap();
export function startMediaStack(codecs) {
  if (!codecs?.VideoDecoder || !codecs.VideoEncoder || !codecs.VideoFrame) {
    return Promise.reject(new Error('This system has no video encoder for the page'));
  }
  if (!started.has(codecs)) started.set(codecs, codecs.VideoDecoder.isConfigSupported({ codec: 'vp8' }).catch(() => null));
  return started.get(codecs);
}

const KEY_EVERY_SECONDS = 2;

// A frame source's picture as a VideoFrame: a canvas or image, or pixels as
// ImageData (RGBA).
function videoFrame(codecs, image, timestamp, duration) {
  if (image?.data instanceof Uint8ClampedArray && Number.isInteger(image.width)) {
    return new codecs.VideoFrame(image.data, { format: 'RGBA', codedWidth: image.width, codedHeight: image.height, timestamp, duration });
  }
  return new codecs.VideoFrame(image, { timestamp, duration });
}

// Encodes one frame per time (seconds, ascending; the video ends at `end`)
// from `frame(time)`, which gives a canvas or ImageData of width by height
// (both even). Resolves to the chunks the container writers take.
// `onProgress(done, total)` follows the frames; aborting `signal` stops the
// encoding between frames and rejects with its reason.
export async function encodeVp8({ codecs = globalThis, width, height, fps, times, end, frame, onProgress, signal }) {
  await startMediaStack(codecs);
  const config = { codec: 'vp8', width, height, framerate: fps, bitrate: Math.min(8_000_000, Math.max(500_000, width * height * fps * 0.15)) };
  const support = await codecs.VideoEncoder.isConfigSupported(config);
  if (!support?.supported) throw new Error(`This system cannot encode ${width}×${height} VP8 video`);
  const chunks = [];
  let failure = null;
  const encoder = new codecs.VideoEncoder({
    output: (chunk) => {
      const data = new Uint8Array(chunk.byteLength);
      chunk.copyTo(data);
      chunks.push({ key: chunk.type === 'key', timestamp: chunk.timestamp, data });
    },
    error: (error) => { failure = error; },
  });
  const micro = (seconds) => Math.round(seconds * 1_000_000);
  try {
    encoder.configure(config);
    const keyEvery = Math.max(1, Math.round(fps * KEY_EVERY_SECONDS));
    for (let i = 0; i < times.length && !failure; i += 1) {
      signal?.throwIfAborted();
      const timestamp = micro(times[i]);
      const duration = micro(i + 1 < times.length ? times[i + 1] : end) - timestamp;
      const picture = videoFrame(codecs, await frame(times[i]), timestamp, duration);
      try {
        encoder.encode(picture, { keyFrame: i % keyEvery === 0 });
      } finally {
        picture.close();
      }
      onProgress?.(i + 1, times.length);
    }
    signal?.throwIfAborted();
    await encoder.flush();
  } finally {
    if (encoder.state !== 'closed') encoder.close();
  }
  if (failure) throw failure;
  // Durations follow from the frames' times, whatever the encoder reports.
  chunks.sort((a, b) => a.timestamp - b.timestamp);
  chunks.forEach((chunk, i) => { chunk.duration = (i + 1 < chunks.length ? chunks[i + 1].timestamp : micro(end)) - chunk.timestamp; });
  return chunks;
}
