// Spec layers: a text document on the canvas, kept as a list of blocks
// ({kind, text, checked}). The editing rules here are pure: each takes the
// blocks and returns new ones, so the spec editor and tests share them.

// The block kinds a block menu offers, in its order; `label` names the
// block's field for assistive technology too.
export const BLOCK_KINDS = [
  { kind: 'heading', label: 'Heading 1', keywords: 'title h1' },
  { kind: 'heading2', label: 'Heading 2', keywords: 'subtitle h2' },
  { kind: 'heading3', label: 'Heading 3', keywords: 'h3' },
  { kind: 'paragraph', label: 'Text', keywords: 'paragraph plain' },
  { kind: 'bullet', label: 'Bulleted list', keywords: 'bullet list' },
  { kind: 'numbered', label: 'Numbered list', keywords: 'number ordered list' },
  { kind: 'todo', label: 'To-do list', keywords: 'todo task check' },
  { kind: 'quote', label: 'Quote', keywords: 'quote citation' },
  { kind: 'callout', label: 'Callout', keywords: 'callout note' },
  { kind: 'code', label: 'Code', keywords: 'code snippet' },
  { kind: 'toggle', label: 'Toggle list', keywords: 'toggle collapse' },
  { kind: 'divider', label: 'Divider', keywords: 'divider rule line' },
  { kind: 'requirement', label: 'Requirement', keywords: 'requirement must' },
  { kind: 'question', label: 'Open question', keywords: 'question ask' },
];

const LABELS = new Map(BLOCK_KINDS.map((k) => [k.kind, k.label]));
// Kinds that a new block after a filled one of the same kind continues.
const LISTS = new Set(['bullet', 'numbered', 'todo']);

export function kindLabel(kind) {
  return LABELS.get(kind) ?? 'Text';
}

export function newSpec() {
  return { blocks: [{ kind: 'heading', text: '', checked: false }] };
}

// The spec's blocks, each with a string kind and text, whatever was stored.
export function specBlocks(layer) {
  const blocks = Array.isArray(layer?.spec?.blocks) ? layer.spec.blocks : [];
  return blocks.filter((b) => b && typeof b === 'object').map((b) => ({
    kind: typeof b.kind === 'string' ? b.kind : 'paragraph',
    text: typeof b.text === 'string' ? b.text : '',
    checked: b.checked === true,
  }));
}

// The block menu's choices for what was typed after the slash.
export function filterKinds(query) {
  const q = query.trim().toLowerCase();
  if (!q) return BLOCK_KINDS;
  return BLOCK_KINDS.filter((k) => k.label.toLowerCase().replace(/-/g, '').includes(q.replace(/-/g, ''))
    || k.keywords.split(' ').some((w) => w.startsWith(q)));
}

const replaceAt = (blocks, index, block) => blocks.map((b, i) => (i === index ? block : b));

// The block's text changed to `text`: "- " at the start of a plain block makes it a bullet.
export function typed(blocks, index, text) {
  const block = blocks[index];
  if (text.startsWith('- ') && block.kind !== 'bullet' && block.kind !== 'code') {
    return replaceAt(blocks, index, { ...block, kind: 'bullet', text: text.slice(2) });
  }
  return replaceAt(blocks, index, { ...block, text });
}

// Return in block `index`: an empty list block becomes a paragraph;
// otherwise a new block follows, continuing a list. Gives the blocks and
// the index of the block that takes the caret.
export function returned(blocks, index) {
  const block = blocks[index];
  if (LISTS.has(block.kind) && block.text === '') {
    return { blocks: replaceAt(blocks, index, { ...block, kind: 'paragraph', checked: false }), index };
  }
  const kind = LISTS.has(block.kind) ? block.kind : 'paragraph';
  const next = [...blocks.slice(0, index + 1), { kind, text: '', checked: false }, ...blocks.slice(index + 1)];
  return { blocks: next, index: index + 1 };
}

// The block turned into `kind`, with `text` left in it.
export function rekind(blocks, index, kind, text) {
  return replaceAt(blocks, index, { ...blocks[index], kind, text, checked: false });
}

// One line of the painted page per block.
export function paintedLine(block, ordinal) {
  switch (block.kind) {
    case 'bullet': return `• ${block.text}`;
    case 'numbered': return `${ordinal}. ${block.text}`;
    case 'todo': return `${block.checked ? '☑' : '☐'} ${block.text}`;
    case 'divider': return '―――';
    default: return block.text;
  }
}

export const SPEC_FONT = { heading: 22, heading2: 18, heading3: 16 };
