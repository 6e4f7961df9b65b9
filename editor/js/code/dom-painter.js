// Draws a code layer's picture from the paint list its guest frame sent
// (see code-source.js for what a checked list holds): boxes with their
// backgrounds, rounded corners and borders side by side, words in their
// fonts where the guest laid them out, and the pixels of its canvases.

function roundedBox(context, { x, y, width, height, radius }) {
  const [tl, tr, br, bl] = radius.map((r) => Math.min(r, width / 2, height / 2));
  context.beginPath();
  context.moveTo(x + tl, y);
  context.lineTo(x + width - tr, y);
  context.arcTo(x + width, y, x + width, y + tr, tr);
  context.lineTo(x + width, y + height - br);
  context.arcTo(x + width, y + height, x + width - br, y + height, br);
  context.lineTo(x + bl, y + height);
  context.arcTo(x, y + height, x, y + height - bl, bl);
  context.lineTo(x, y + tl);
  context.arcTo(x, y, x + tl, y, tl);
  context.closePath();
}

function drawBox(context, box) {
  context.save();
  roundedBox(context, box);
  context.clip();
  context.fillStyle = box.background;
  context.fillRect(box.x, box.y, box.width, box.height);
  const [top, right, bottom, left] = box.borders;
  const strips = [
    [top, box.x, box.y, box.width, top.width],
    [right, box.x + box.width - right.width, box.y, right.width, box.height],
    [bottom, box.x, box.y + box.height - bottom.width, box.width, bottom.width],
    [left, box.x, box.y, left.width, box.height],
  ];
  for (const [side, ...rect] of strips) {
    if (side.width <= 0 || side.style === 'none' || side.style === 'hidden') continue;
    context.fillStyle = side.color;
    context.fillRect(...rect);
  }
  context.restore();
}

function drawText(context, run) {
  context.font = run.font;
  context.fillStyle = run.color;
  context.textBaseline = 'alphabetic';
  const metrics = context.measureText(run.text);
  const ascent = metrics.fontBoundingBoxAscent ?? metrics.actualBoundingBoxAscent ?? run.height * 0.8;
  const descent = metrics.fontBoundingBoxDescent ?? metrics.actualBoundingBoxDescent ?? run.height * 0.2;
  // The font's box sits in the middle of the line box the guest measured.
  context.fillText(run.text, run.x, run.y + (run.height + ascent - descent) / 2);
}

async function pixels(url) {
  const image = new Image();
  image.src = url;
  await image.decode();
  return image;
}

// A PNG data URL of the list drawn at `scale` pixels per unit on a
// `width` × `height` picture.
export async function paintDom(items, { width, height, scale = 1, document: doc = globalThis.document }) {
  const canvas = doc.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width * scale));
  canvas.height = Math.max(1, Math.round(height * scale));
  const context = canvas.getContext('2d');
  context.scale(scale, scale);
  // Pictures decode before drawing starts, so the order of painting holds.
  const images = await Promise.all(items.map((item) => (item.kind === 'canvas' ? pixels(item.image).catch(() => null) : null)));
  items.forEach((item, i) => {
    if (item.kind === 'box') drawBox(context, item);
    else if (item.kind === 'text') drawText(context, item);
    else if (images[i]) context.drawImage(images[i], item.x, item.y, item.width, item.height);
  });
  return canvas.toDataURL('image/png');
}
