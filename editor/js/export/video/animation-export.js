// Exports the shown page's motion as a VP8 video in an MP4 or WebM file and
// hands it to the desktop to save. Frames come from `frames(page, motion,
// ids)`, which gives {width, height, frame(time)}; the selection is exported
// when there is one, else the page.

import { savedThrough } from '../../model/save-outcome.js';
import { NO_MOTION, readMotion, frameTimes } from '../../model/motion.js';
import { fileBaseName } from '../../model/text.js';
import { bytesToBase64 } from '../../model/base64.js';
import { encodeVp8, startMediaStack } from './encode.js';
import { muxMp4 } from './mp4-muxer.js';
import { muxWebm } from './webm-muxer.js';
import { svgFrameSource } from './svg-frames.js';

const MUXERS = { mp4: muxMp4, webm: muxWebm };

// Resolves to a status text; throws when nothing could be exported, and
// with `signal`'s reason once it is aborted before the file is handed over.
// `fonts` (the WebFonts registry) gives the frames the fonts they cannot reach.
export async function exportAnimation({ editor, host, saveFile = savedThrough(host), format, frames = svgFrameSource, codecs = globalThis, fonts = null, onProgress, signal }) {
  const mux = MUXERS[format];
  if (!mux) throw new Error(`Unknown video format: ${format}`);
  const page = editor.page;
  const motion = readMotion(page);
  if (!motion) throw new Error(NO_MOTION);
  await startMediaStack(codecs);
  const fontCss = fonts ? await fonts.faceRules(page.nodes) : '';
  const source = frames(page, motion, editor.selection, { fontCss });
  const chunks = await encodeVp8({
    codecs, width: source.width, height: source.height, fps: motion.fps, times: frameTimes(motion), end: motion.duration, frame: source.frame, onProgress, signal,
  });
  signal?.throwIfAborted();
  const bytes = mux({ width: source.width, height: source.height, chunks });
  const name = `${fileBaseName(editor.doc.name)}.${format}`;
  const outcome = await saveFile(name, bytesToBase64(bytes));
  return outcome.saved ? `Exported ${outcome.name}` : outcome.notice ?? 'The animation was not saved';
}
