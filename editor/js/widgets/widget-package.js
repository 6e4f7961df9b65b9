// Local widget packages ("zorla-local-widget"): the shared package fields,
// the widget's size and its limits, and its initial state. Installed
// widgets also keep the permissions the user granted at installation.

import { boundedInteger, commonFields, isPlainObject, packageObject } from '../sandbox/package.js';
import { plainSize } from '../sandbox/sandbox-run.js';

export const WIDGET_FORMAT = 'zorla-local-widget';
export const WIDGET_PERMISSIONS = ['selection:read', 'document:read'];
export const MAX_STATE_CHARS = 64 * 1024;
const SIDE = [16, 4000];

function size(value, fallback) {
  if (value === undefined) return fallback;
  if (!isPlainObject(value)) return null;
  const width = boundedInteger(value.width, ...SIDE);
  const height = boundedInteger(value.height, ...SIDE);
  return width === null || height === null ? null : { width, height };
}

// A widget state: a plain JSON object of bounded size, or null.
export function widgetState(value) {
  if (!isPlainObject(value)) return null;
  const chars = plainSize(value);
  return chars >= 0 && chars <= MAX_STATE_CHARS ? JSON.parse(JSON.stringify(value)) : null;
}

// A widget package object as the page keeps it, or why it is refused.
export function widgetFromObject(value) {
  if (!isPlainObject(value)) return { ok: false, error: 'The package is not a JSON object.' };
  const common = commonFields(value, WIDGET_FORMAT, WIDGET_PERMISSIONS);
  if (!common.ok) return common;
  const natural = size(value.size, null);
  if (!natural) return { ok: false, error: 'The widget size must have a whole width and height from 16 to 4000.' };
  const minSize = size(value.minSize, natural);
  const maxSize = size(value.maxSize, natural);
  if (!minSize || !maxSize) return { ok: false, error: 'The widget size limits must have a whole width and height from 16 to 4000.' };
  if (minSize.width > natural.width || minSize.height > natural.height || maxSize.width < natural.width || maxSize.height < natural.height) {
    return { ok: false, error: 'The widget size is outside its own limits.' };
  }
  if (value.resizable !== undefined && typeof value.resizable !== 'boolean') return { ok: false, error: 'The widget\'s "resizable" is not true or false.' };
  const initialState = value.initialState === undefined ? {} : widgetState(value.initialState);
  if (!initialState) return { ok: false, error: 'The widget\'s initial state is not a JSON object of at most 64 KB.' };
  const granted = Array.isArray(value.granted) ? common.fields.permissions.filter((p) => value.granted.includes(p)) : [];
  return {
    ok: true,
    package: { ...common.fields, size: natural, resizable: value.resizable === true, minSize, maxSize, initialState, granted },
  };
}

// A widget package file's bytes as the page keeps them (nothing granted
// yet), or why they are refused.
export function readWidgetPackage(bytes) {
  const read = packageObject(bytes);
  if (!read.ok) return read;
  const { granted, ...rest } = read.value;
  return widgetFromObject(rest);
}
