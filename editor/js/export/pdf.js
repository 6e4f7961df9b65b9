// The PDF of a document for exports, printing and sharing: one PDF page per
// document page, sized to its drawing, drawing what the canvas draws (see
// pdf/drawing.js), its text in the fonts the canvas uses (pdf/text.js).

import { pageBackground, pageDrawing } from '../model/shapes.js';
import { drawingBounds } from './svg.js';
import { PdfFile, num, pdfString } from './pdf/file.js';
import { Pictures } from './pdf/pictures.js';
import { PageDrawing } from './pdf/drawing.js';
import { PdfText } from './pdf/text.js';
import { FontFiles } from './fonts/font-files.js';
import { harfBuzz } from './fonts/harfbuzz.js';
import { WebFonts } from '../model/web-fonts.js';
import { rgbOf } from '../model/color.js';

// The PDF file of a document's pages, as bytes. `pixels(url, size)` draws a
// picture that is not a JPEG into {width, height, rgba} (the page's own by
// default; tests hand in theirs). `fonts` gives the font files: `bundled(font)`
// the bytes of a bundled web font, `installed(family)` the desktop's
// fontFiles answer for an installed family.
export async function documentPdf(doc, { title = doc.name, pixels, fonts = {} } = {}) {
  const file = new PdfFile();
  const catalog = file.reserve();
  const pagesRef = file.reserve();
  const resources = file.reserve();
  const webFonts = fonts.bundled ? null : new WebFonts();
  const fontFiles = new FontFiles({ bundled: fonts.bundled ?? ((font) => webFonts.bytes(font)), installed: fonts.installed ?? null });
  const text = new PdfText(file, fontFiles, harfBuzz);
  const drawing = new PageDrawing(file, new Pictures(file, pixels ? { pixels } : {}), text, resources);
  const kids = [];
  for (const page of doc.pages) {
    const found = drawingBounds(page.nodes);
    const bounds = found && found.width > 0 && found.height > 0 ? found : { x: 0, y: 0, width: 960, height: 600 };
    const ops = [`1 0 0 -1 ${num(-bounds.x)} ${num(bounds.y + bounds.height)} cm`];
    const background = rgbOf(pageBackground(page));
    if (background) ops.push(`${background.map(num).join(' ')} rg`, `${num(bounds.x)} ${num(bounds.y)} ${num(bounds.width)} ${num(bounds.height)} re f`);
    ops.push(...(await drawing.content(pageDrawing(page.nodes))));
    const content = file.stream('', ops.join('\n'));
    kids.push(file.add(`<< /Type /Page /Parent ${pagesRef} 0 R /MediaBox [0 0 ${num(bounds.width)} ${num(bounds.height)}] /Resources ${resources} 0 R /Contents ${content} 0 R >>`));
  }
  await text.finish();
  file.set(resources, drawing.resourceEntries());
  file.set(catalog, `<< /Type /Catalog /Pages ${pagesRef} 0 R >>`);
  file.set(pagesRef, `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`);
  const info = file.add(`<< /Title ${pdfString(title || 'Zorla project')} /Creator (Zorla) >>`);
  return file.bytes(catalog, info);
}
