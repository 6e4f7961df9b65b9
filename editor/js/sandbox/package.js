// The fields every local package file shares (plug-ins and widgets): a
// bounded UTF-8 JSON object with a format, version 1, an id, a name, a
// description, the permissions it asks for and its code. Validation reads
// only what it keeps; anything else in the file is dropped.

import { isPlainObject } from '../model/document.js';
import { PERMISSIONS } from './sandbox-run.js';

export const MAX_PACKAGE_BYTES = 1 << 20;
const MAX_CODE_CHARS = 256 * 1024;
const ID = /^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$/;

const fail = (error) => ({ ok: false, error });

export { isPlainObject };

// Text with no control characters but tabs and line breaks, of 1 to `max` characters.
function cleanField(value, max, { allowEmpty = false } = {}) {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  if ((!allowEmpty && text === '') || text.length > max || /[\u0000-\u0008\u000b-\u001f\u007f]/.test(text)) return null;
  return text;
}

// The JSON object in a package file's bytes, or why there is none.
export function packageObject(bytes) {
  if (!(bytes instanceof Uint8Array)) return fail('The package could not be read.');
  if (bytes.length > MAX_PACKAGE_BYTES) return fail('The package is larger than 1 MB.');
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return fail('The package is not UTF-8 text.');
  }
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return fail('The package is not JSON.');
  }
  return isPlainObject(value) ? { ok: true, value } : fail('The package is not a JSON object.');
}

// The shared fields of a package object of `format`, or why it is refused.
// `allowed` lists the permissions this kind of package may ask for.
export function commonFields(value, format, allowed = PERMISSIONS) {
  if (value.format !== format) return fail(`The package's format is not "${format}".`);
  if (value.version !== 1) return fail('The package version is not 1.');
  if (typeof value.id !== 'string' || !ID.test(value.id)) return fail('The package id is missing or has characters other than letters, digits, dots, hyphens and underscores.');
  const name = cleanField(value.name, 80);
  if (name === null) return fail('The package name is missing or too long.');
  const description = value.description === undefined ? '' : cleanField(value.description, 500, { allowEmpty: true });
  if (description === null) return fail('The package description is too long or not text.');
  if (!Array.isArray(value.permissions) || value.permissions.length > allowed.length) return fail('The package permissions are not a list of known permissions.');
  const permissions = [];
  for (const permission of value.permissions) {
    if (!allowed.includes(permission)) return fail(`The permission "${String(permission).slice(0, 40)}" is not one this package may ask for.`);
    if (!permissions.includes(permission)) permissions.push(permission);
  }
  if (typeof value.code !== 'string' || value.code.trim() === '' || value.code.length > MAX_CODE_CHARS) return fail('The package code is missing or larger than 256 KB.');
  return { ok: true, fields: { format, version: 1, id: value.id, name, description, permissions, code: value.code } };
}

// A whole number in [min, max], or null.
export function boundedInteger(value, min, max) {
  return Number.isInteger(value) && value >= min && value <= max ? value : null;
}
