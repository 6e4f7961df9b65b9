// Pictures of a page's motion: each frame is the evaluated layers drawn as
// SVG into a canvas, all frames over one fixed area so that what moves is
// seen moving. Video frames need even sides and no transparency.

import { layersAt, frameTimes } from '../../model/motion.js';
import { drawingBounds, layersSvg, pageSvg } from '../svg.js';
import { unionBounds } from '../../model/geometry.js';
import { withDescendants } from '../../model/edits.js';

const MAX_SIDE = 1920;
const SAMPLES = 200;

// The area every frame shows: the drawing at each keyframe time and at up
// to SAMPLES frames between (values between keyframes stay between theirs).
function motionArea(page, motion, ids) {
  const keep = ids.length ? withDescendants(page.nodes, ids) : null;
  const frames = frameTimes(motion);
  const step = Math.max(1, Math.floor(frames.length / SAMPLES));
  const times = new Set([...frames.filter((_, i) => i % step === 0), motion.duration,
    ...motion.tracks.flatMap((track) => track.keyframes.map((k) => k.time))]);
  return unionBounds([...times].map((time) => {
    const nodes = layersAt(page.nodes, motion, time);
    return drawingBounds(keep ? nodes.filter((layer) => keep.has(layer.id)) : nodes);
  }).filter(Boolean));
}

const even = (value) => Math.max(2, 2 * Math.ceil(value / 2));

// {width, height, frame(time) => canvas} for the selection `ids` (the whole
// page when empty); `fontCss` travels in every frame's drawing.
export function svgFrameSource(page, motion, ids, { doc = globalThis.document, fontCss = '' } = {}) {
  const found = motionArea(page, motion, ids);
  const box = found && found.width > 0 && found.height > 0 ? found : { x: 0, y: 0, width: 960, height: 600 };
  const scale = Math.min(1, MAX_SIDE / Math.max(box.width, box.height));
  const width = even(box.width * scale);
  const height = even(box.height * scale);
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  const frame = async (time) => {
    const moved = { ...page, nodes: layersAt(page.nodes, motion, time) };
    const svg = ids.length ? layersSvg(moved, ids, { box, fontCss }) : pageSvg(moved, { box, fontCss });
    const url = URL.createObjectURL(new Blob([svg.text], { type: 'image/svg+xml' }));
    try {
      const image = new Image(width, height);
      image.src = url;
      await image.decode();
      context.fillStyle = '#ffffff';
      context.fillRect(0, 0, width, height);
      context.drawImage(image, 0, 0, width, height);
      return canvas;
    } finally {
      URL.revokeObjectURL(url);
    }
  };
  return { width, height, frame };
}
