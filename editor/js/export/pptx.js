// A slide deck as a PowerPoint file: one slide per top-level frame of every
// page, in page order, holding the frame's rectangles, ellipses and texts.
// Only what PowerPoint and LibreOffice need to open a presentation is
// written: the package's content types and relationships, the presentation,
// one blank master with its layout and theme, and the slides.

import { escapeXml } from './svg.js';
import { layerBox, layerNumber, layerTree, textSize } from '../model/geometry.js';
import { fillColor, strokeOf } from '../model/shapes.js';
import { formatHex, parseHex } from '../model/color.js';

export const PPTX_MIME = 'application/vnd.openxmlformats-officedocument.presentationml.presentation';

// 914,400 EMU to the inch and 96 CSS pixels to the inch.
const EMU_PER_PX = 9525;
// PowerPoint's bounds for a slide side.
const MIN_SIDE = 914400;
const MAX_SIDE = 51206400;

const NS = {
  a: 'http://schemas.openxmlformats.org/drawingml/2006/main',
  r: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
  p: 'http://schemas.openxmlformats.org/presentationml/2006/main',
};
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships';
const TYPE = 'application/vnd.openxmlformats-officedocument.presentationml';
const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const ROOT_NS = `xmlns:a="${NS.a}" xmlns:r="${NS.r}" xmlns:p="${NS.p}"`;

// Characters XML 1.0 cannot hold (controls, lone surrogates, U+FFFE and
// U+FFFF) are dropped; the rest is escaped.
const NOT_XML = /[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu;
export function xmlText(value) {
  return escapeXml(String(value).replace(NOT_XML, ''));
}

// "RRGGBB" and an alpha of 0 to 1 from a hex colour; null for anything else
// (named and functional colours are left unfilled rather than guessed).
export function hexColor(value) {
  const color = parseHex(value);
  return color && { rgb: formatHex(color).slice(1).toUpperCase(), alpha: color.alpha / 255 };
}

const emu = (px) => Math.round(px * EMU_PER_PX);
const clampSide = (value) => Math.min(MAX_SIDE, Math.max(MIN_SIDE, value));

function solidFill(color) {
  const c = hexColor(color);
  if (!c) return '<a:noFill/>';
  const alpha = c.alpha < 1 ? `<a:alpha val="${Math.round(c.alpha * 100000)}"/>` : '';
  return `<a:solidFill><a:srgbClr val="${c.rgb}">${alpha}</a:srgbClr></a:solidFill>`;
}

const DRAWN = new Set(['frame', 'rectangle', 'ellipse', 'text']);

// The slides of a document: its visible top-level frames with the visible
// layers under them that a slide can hold, placed in the frame's own space
// and scaled to fit the deck's slide size, which is the first frame's.
export function deckSlides(doc) {
  const frames = [];
  for (const page of doc.pages) {
    for (const item of layerTree(page.nodes)) {
      if (item.layer.type === 'frame' && item.layer.visible !== false && layerBox(item.layer)) frames.push(item);
    }
  }
  if (frames.length === 0) return { width: 0, height: 0, slides: [] };
  const first = layerBox(frames[0].layer);
  const width = clampSide(emu(first.width));
  const height = clampSide(emu(first.height));
  const slides = frames.map((item) => {
    const frame = layerBox(item.layer);
    const k = Math.min(width / Math.max(emu(frame.width), 1), height / Math.max(emu(frame.height), 1));
    const ox = (width - emu(frame.width) * k) / 2;
    const oy = (height - emu(frame.height) * k) / 2;
    const place = (box) => ({
      x: Math.round(ox + emu(box.x - frame.x) * k),
      y: Math.round(oy + emu(box.y - frame.y) * k),
      cx: Math.max(0, Math.round(emu(box.width) * k)),
      cy: Math.max(0, Math.round(emu(box.height) * k)),
      rotation: box.rotation,
    });
    const shapes = [];
    const visit = (children) => {
      for (const child of children) {
        const layer = child.layer;
        if (layer.visible === false || (layerNumber(layer.opacity) ?? 1) <= 0) continue;
        const box = layerBox(layer);
        if (box && DRAWN.has(layer.type)) {
          const shape = { layer, at: place(box), scale: k };
          if (layer.type !== 'text' || (typeof layer.text === 'string' && layer.text !== '')) shapes.push(shape);
        }
        visit(child.children);
      }
    };
    visit(item.children);
    return { name: item.layer.name ?? '', background: fillColor(item.layer), shapes };
  });
  return { width, height, slides };
}

function xfrm({ x, y, cx, cy, rotation }, layer) {
  const rot = rotation ? ` rot="${Math.round((((rotation % 360) + 360) % 360) * 60000)}"` : '';
  const flips = `${layer.flipX === true ? ' flipH="1"' : ''}${layer.flipY === true ? ' flipV="1"' : ''}`;
  return `<a:xfrm${rot}${flips}><a:off x="${x}" y="${y}"/><a:ext cx="${cx}" cy="${cy}"/></a:xfrm>`;
}

function outline(layer, scale) {
  const stroke = strokeOf(layer);
  if (!stroke || !hexColor(stroke.color)) return '<a:ln><a:noFill/></a:ln>';
  return `<a:ln w="${Math.max(1, Math.round(emu(stroke.width) * scale))}">${solidFill(stroke.color)}</a:ln>`;
}

function geometry(layer, at) {
  if (layer.type === 'ellipse') return '<a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom>';
  const radius = layerNumber(layer.radius) ?? 0;
  const side = Math.min(layerNumber(layer.width) ?? 0, layerNumber(layer.height) ?? 0);
  if (radius > 0 && side > 0 && at.cx > 0 && at.cy > 0) {
    // The corner of a rounded rectangle is a share of its shorter side, at most half.
    const adj = Math.min(50000, Math.round((radius / side) * 100000));
    return `<a:prstGeom prst="roundRect"><a:avLst><a:gd name="adj" fmla="val ${adj}"/></a:avLst></a:prstGeom>`;
  }
  return '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>';
}

function textBody(layer, scale) {
  // Hundredths of a point: a CSS pixel is three quarters of a point.
  const size = Math.min(400000, Math.max(100, Math.round(textSize(layer) * 0.75 * scale * 100)));
  const bold = (layerNumber(layer.fontWeight) ?? 400) >= 600 ? ' b="1"' : '';
  const italic = layer.fontStyle === 'italic' ? ' i="1"' : '';
  const family = typeof layer.fontFamily === 'string' && layer.fontFamily ? `<a:latin typeface="${xmlText(layer.fontFamily)}"/>` : '';
  const run = `<a:rPr lang="en-US" sz="${size}"${bold}${italic} dirty="0">${solidFill(fillColor(layer) ?? '#000000')}${family}</a:rPr>`;
  const paragraphs = layer.text.split(/\r\n|\r|\n/).map((line) => (line === ''
    ? `<a:p><a:endParaRPr lang="en-US" sz="${size}" dirty="0"/></a:p>`
    : `<a:p><a:r>${run}<a:t>${xmlText(line)}</a:t></a:r></a:p>`)).join('');
  const wrap = layer.textResize === 'auto-width' ? 'none' : 'square';
  return `<p:txBody><a:bodyPr wrap="${wrap}" lIns="0" tIns="0" rIns="0" bIns="0" rtlCol="0"><a:noAutofit/></a:bodyPr><a:lstStyle/>${paragraphs}</p:txBody>`;
}

function shapeXml({ layer, at, scale }, id) {
  const name = xmlText(layer.name || layer.type);
  const text = layer.type === 'text';
  const fill = text ? '<a:noFill/>' : solidFill(fillColor(layer));
  const line = text ? '' : outline(layer, scale);
  const body = text ? textBody(layer, scale) : '';
  return `<p:sp><p:nvSpPr><p:cNvPr id="${id}" name="${name}"/><p:cNvSpPr${text ? ' txBox="1"' : ''}/><p:nvPr/></p:nvSpPr>`
    + `<p:spPr>${xfrm(at, layer)}${text ? '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>' : geometry(layer, at)}${fill}${line}</p:spPr>${body}</p:sp>`;
}

const GROUP_HEAD = '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
  + '<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>';

function slideXml(slide) {
  const background = hexColor(slide.background)
    ? `<p:bg><p:bgPr>${solidFill(slide.background)}<a:effectLst/></p:bgPr></p:bg>` : '';
  const shapes = slide.shapes.map((shape, i) => shapeXml(shape, i + 2)).join('');
  return `${DECL}<p:sld ${ROOT_NS}><p:cSld name="${xmlText(slide.name)}">${background}<p:spTree>${GROUP_HEAD}${shapes}</p:spTree></p:cSld>`
    + '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>';
}

function relationships(rels) {
  const items = rels.map(([id, type, target]) => `<Relationship Id="${id}" Type="${type}" Target="${target}"/>`).join('');
  return `${DECL}<Relationships xmlns="${PKG_REL}">${items}</Relationships>`;
}

const COLOR_SCHEME = [
  ['dk1', '<a:sysClr val="windowText" lastClr="000000"/>'], ['lt1', '<a:sysClr val="window" lastClr="FFFFFF"/>'],
  ['dk2', '<a:srgbClr val="1F2430"/>'], ['lt2', '<a:srgbClr val="F4F1EA"/>'],
  ['accent1', '<a:srgbClr val="3B5BDB"/>'], ['accent2', '<a:srgbClr val="F08C00"/>'], ['accent3', '<a:srgbClr val="2F9E44"/>'],
  ['accent4', '<a:srgbClr val="C2255C"/>'], ['accent5', '<a:srgbClr val="1098AD"/>'], ['accent6', '<a:srgbClr val="7048E8"/>'],
  ['hlink', '<a:srgbClr val="1C7ED6"/>'], ['folHlink', '<a:srgbClr val="862E9C"/>'],
];

function themeXml() {
  const colors = COLOR_SCHEME.map(([name, value]) => `<a:${name}>${value}</a:${name}>`).join('');
  const font = (family) => `<a:latin typeface="${family}"/><a:ea typeface=""/><a:cs typeface=""/>`;
  const solid = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>';
  const line = (w) => `<a:ln w="${w}" cap="flat" cmpd="sng" algn="ctr">${solid}<a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>`;
  const effect = '<a:effectStyle><a:effectLst/></a:effectStyle>';
  return `${DECL}<a:theme xmlns:a="${NS.a}" name="Zorla"><a:themeElements>`
    + `<a:clrScheme name="Zorla">${colors}</a:clrScheme>`
    + `<a:fontScheme name="Zorla"><a:majorFont>${font('DejaVu Sans')}</a:majorFont><a:minorFont>${font('DejaVu Sans')}</a:minorFont></a:fontScheme>`
    + `<a:fmtScheme name="Zorla"><a:fillStyleLst>${solid}${solid}${solid}</a:fillStyleLst>`
    + `<a:lnStyleLst>${line(6350)}${line(12700)}${line(19050)}</a:lnStyleLst>`
    + `<a:effectStyleLst>${effect}${effect}${effect}</a:effectStyleLst>`
    + `<a:bgFillStyleLst>${solid}${solid}${solid}</a:bgFillStyleLst></a:fmtScheme>`
    + '</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>';
}

const EMPTY_TREE = `<p:spTree>${GROUP_HEAD}</p:spTree>`;

function masterXml() {
  return `${DECL}<p:sldMaster ${ROOT_NS}><p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg>${EMPTY_TREE}</p:cSld>`
    + '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4"'
    + ' accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
    + '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>';
}

function layoutXml() {
  return `${DECL}<p:sldLayout ${ROOT_NS} type="blank" preserve="1"><p:cSld name="Blank">${EMPTY_TREE}</p:cSld>`
    + '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>';
}

// The parts of the package: [{name, data}] with every part's XML text.
// Throws when the document has no frame to make a slide of.
export function deckParts(doc) {
  const deck = deckSlides(doc);
  if (deck.slides.length === 0) throw new Error('The deck has no slides: every slide is a frame at the top of a page');
  const slideNames = deck.slides.map((_, i) => `slide${i + 1}.xml`);
  const override = (part, type) => `<Override PartName="/${part}" ContentType="${type}"/>`;
  const types = `${DECL}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">`
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/>'
    + override('ppt/presentation.xml', `${TYPE}.presentation.main+xml`)
    + override('ppt/slideMasters/slideMaster1.xml', `${TYPE}.slideMaster+xml`)
    + override('ppt/slideLayouts/slideLayout1.xml', `${TYPE}.slideLayout+xml`)
    + override('ppt/theme/theme1.xml', 'application/vnd.openxmlformats-officedocument.theme+xml')
    + slideNames.map((name) => override(`ppt/slides/${name}`, `${TYPE}.slide+xml`)).join('')
    + '</Types>';
  const slideIds = slideNames.map((_, i) => `<p:sldId id="${256 + i}" r:id="rId${i + 3}"/>`).join('');
  const presentation = `${DECL}<p:presentation ${ROOT_NS} saveSubsetFonts="1">`
    + '<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>'
    + `<p:sldIdLst>${slideIds}</p:sldIdLst>`
    + `<p:sldSz cx="${deck.width}" cy="${deck.height}"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>`;
  const toLayout = [['rId1', `${REL}/slideLayout`, '../slideLayouts/slideLayout1.xml']];
  return [
    { name: '[Content_Types].xml', data: types },
    { name: '_rels/.rels', data: relationships([['rId1', `${REL}/officeDocument`, 'ppt/presentation.xml']]) },
    { name: 'ppt/presentation.xml', data: presentation },
    {
      name: 'ppt/_rels/presentation.xml.rels',
      data: relationships([
        ['rId1', `${REL}/slideMaster`, 'slideMasters/slideMaster1.xml'],
        ['rId2', `${REL}/theme`, 'theme/theme1.xml'],
        ...slideNames.map((name, i) => [`rId${i + 3}`, `${REL}/slide`, `slides/${name}`]),
      ]),
    },
    { name: 'ppt/slideMasters/slideMaster1.xml', data: masterXml() },
    {
      name: 'ppt/slideMasters/_rels/slideMaster1.xml.rels',
      data: relationships([...toLayout, ['rId2', `${REL}/theme`, '../theme/theme1.xml']]),
    },
    { name: 'ppt/slideLayouts/slideLayout1.xml', data: layoutXml() },
    {
      name: 'ppt/slideLayouts/_rels/slideLayout1.xml.rels',
      data: relationships([['rId1', `${REL}/slideMaster`, '../slideMasters/slideMaster1.xml']]),
    },
    { name: 'ppt/theme/theme1.xml', data: themeXml() },
    ...deck.slides.flatMap((slide, i) => [
      { name: `ppt/slides/${slideNames[i]}`, data: slideXml(slide) },
      { name: `ppt/slides/_rels/${slideNames[i]}.rels`, data: relationships(toLayout) },
    ]),
  ];
}
