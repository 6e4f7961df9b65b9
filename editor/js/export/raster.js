// Pictures of SVG drawings: the browser draws the SVG as an image into a
// canvas and encodes it as PNG or JPEG.

import { bytesToBase64 } from '../model/base64.js';

export const RASTER_TYPES = { png: 'image/png', jpg: 'image/jpeg' };

// The pixel size, encoding and background of a picture of a drawing of this
// size: `scale` pixels per unit, kept within `maxSide`. JPEG has no
// transparency, so it is drawn on white.
export function rasterPlan(width, height, { scale = 2, maxSide = 4096, format = 'png' } = {}) {
  const type = RASTER_TYPES[format];
  if (!type) throw new Error(`Unknown picture format: ${format}`);
  const factor = Math.min(scale, maxSide / Math.max(width, height, 1));
  return {
    width: Math.max(1, Math.round(width * factor)),
    height: Math.max(1, Math.round(height * factor)),
    type,
    background: format === 'jpg' ? '#ffffff' : null,
  };
}

// Resolves once the image has loaded: the fonts an SVG image carries as
// data: URLs are ready by then.
function loaded(image, url) {
  return new Promise((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error('The drawing could not be read as a picture'));
    image.src = url;
  });
}

// {base64, width, height, type} of the picture.
export async function renderRaster(svgText, width, height, options = {}) {
  const plan = rasterPlan(width, height, options);
  const url = URL.createObjectURL(new Blob([svgText], { type: 'image/svg+xml' }));
  try {
    const image = new Image(plan.width, plan.height);
    await loaded(image, url);
    const canvas = document.createElement('canvas');
    canvas.width = plan.width;
    canvas.height = plan.height;
    const context = canvas.getContext('2d');
    if (plan.background) {
      context.fillStyle = plan.background;
      context.fillRect(0, 0, plan.width, plan.height);
    }
    context.drawImage(image, 0, 0, plan.width, plan.height);
    const blob = await new Promise((resolve, reject) => canvas.toBlob(
      (b) => (b ? resolve(b) : reject(new Error('The picture could not be encoded'))), plan.type, 0.92));
    return { base64: bytesToBase64(new Uint8Array(await blob.arrayBuffer())), width: plan.width, height: plan.height, type: plan.type };
  } finally {
    URL.revokeObjectURL(url);
  }
}
