// A page's motion: the page key "motion" holds a duration in seconds, a frame
// rate, whether it loops, and tracks that move one numeric property of one
// layer through keyframes, each with the easing that leads into the next.
// The page data comes from project files, so it is read with bounds.

// What a page without motion says when asked for a video.
export const NO_MOTION = 'This page has no motion to export';
export const MAX_DURATION = 600;
export const MAX_FPS = 60;
export const MAX_TRACKS = 1000;
export const MAX_KEYFRAMES = 1000;
// Layer properties a track can move.
export const ANIMATABLE = ['x', 'y', 'width', 'height', 'rotation', 'opacity'];

// CSS's named timing curves, as cubic Béziers through (0,0) and (1,1).
const CURVES = {
  ease: [0.25, 0.1, 0.25, 1],
  'ease-in': [0.42, 0, 1, 1],
  'ease-out': [0, 0, 0.58, 1],
  'ease-in-out': [0.42, 0, 0.58, 1],
};
export const EASINGS = ['linear', 'hold', ...Object.keys(CURVES)];

const finite = (value) => typeof value === 'number' && Number.isFinite(value);

// The page's motion made safe to evaluate, or null when it has none worth
// playing. Tracks and keyframes that cannot be used are left out.
export function readMotion(page) {
  const raw = page?.motion;
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  if (!finite(raw.duration) || raw.duration <= 0) return null;
  const duration = Math.min(raw.duration, MAX_DURATION);
  const fps = finite(raw.fps) ? Math.min(MAX_FPS, Math.max(1, Math.round(raw.fps))) : 24;
  const tracks = [];
  for (const track of Array.isArray(raw.tracks) ? raw.tracks.slice(0, MAX_TRACKS) : []) {
    if (!track || typeof track !== 'object' || track.visible === false) continue;
    if (typeof track.nodeId !== 'string' || !ANIMATABLE.includes(track.property)) continue;
    const keyframes = (Array.isArray(track.keyframes) ? track.keyframes.slice(0, MAX_KEYFRAMES) : [])
      .filter((k) => k && finite(k.time) && finite(k.value))
      .map((k) => ({ time: Math.max(k.time, 0), value: k.value, easing: EASINGS.includes(k.easing) ? k.easing : 'linear' }))
      .sort((a, b) => a.time - b.time);
    if (keyframes.length) tracks.push({ nodeId: track.nodeId, property: track.property, keyframes });
  }
  return { duration, fps, loop: raw.loop === true, tracks };
}

// The curve's y at x, found by bisection on the curve's parameter.
function bezier([x1, y1, x2, y2], x) {
  const at = (a, b, t) => 3 * a * t * (1 - t) ** 2 + 3 * b * t * t * (1 - t) + t ** 3;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 30; i += 1) {
    const mid = (lo + hi) / 2;
    if (at(x1, x2, mid) < x) lo = mid; else hi = mid;
  }
  return at(y1, y2, (lo + hi) / 2);
}

export function ease(easing, progress) {
  if (easing === 'hold') return 0;
  const curve = CURVES[easing];
  return curve ? bezier(curve, progress) : progress;
}

// The frame's time for a clock time: wrapped when the motion loops, else held at its ends.
export function motionTime(motion, time) {
  if (motion.loop && time >= motion.duration) return time % motion.duration;
  return Math.min(Math.max(time, 0), motion.duration);
}

function trackValue(keyframes, time) {
  if (time <= keyframes[0].time) return keyframes[0].value;
  for (let i = 1; i < keyframes.length; i += 1) {
    const next = keyframes[i];
    if (time < next.time) {
      const from = keyframes[i - 1];
      const progress = (time - from.time) / (next.time - from.time);
      return from.value + (next.value - from.value) * ease(from.easing, progress);
    }
  }
  return keyframes[keyframes.length - 1].value;
}

// The page's layers at `time`: layers a track moves are copies with the
// track's values; the others are the page's own objects.
export function layersAt(nodes, motion, time) {
  const t = motionTime(motion, time);
  const values = new Map();
  for (const track of motion.tracks) {
    const value = trackValue(track.keyframes, t);
    values.set(track.nodeId, { ...values.get(track.nodeId), [track.property]: track.property === 'opacity' ? Math.min(1, Math.max(0, value)) : value });
  }
  if (values.size === 0) return nodes;
  return nodes.map((layer) => (values.has(layer.id) ? { ...layer, ...values.get(layer.id) } : layer));
}

// The frames a motion is exported as: one per 1/fps, the last one before the end.
export function frameTimes(motion) {
  const count = Math.max(1, Math.round(motion.duration * motion.fps));
  return Array.from({ length: count }, (_, i) => i / motion.fps);
}
