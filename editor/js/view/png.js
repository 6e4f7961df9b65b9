// Pictures of SVG drawings: the browser draws the SVG into a canvas and
// encodes it as PNG.

import { bytesToBase64 } from '../model/base64.js';

export async function renderPng(svgText, width, height, { scale = 2, maxSide = 4096 } = {}) {
  const factor = Math.min(scale, maxSide / Math.max(width, height, 1));
  const w = Math.max(1, Math.round(width * factor));
  const h = Math.max(1, Math.round(height * factor));
  const url = URL.createObjectURL(new Blob([svgText], { type: 'image/svg+xml' }));
  try {
    const image = new Image(w, h);
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    canvas.getContext('2d').drawImage(image, 0, 0, w, h);
    const blob = await new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('The picture could not be encoded'))), 'image/png'));
    return { base64: bytesToBase64(new Uint8Array(await blob.arrayBuffer())), width: w, height: h };
  } finally {
    URL.revokeObjectURL(url);
  }
}
