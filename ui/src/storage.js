'use strict';

// Storage can be unavailable or full; a setting that cannot be read or kept
// must never stop the page.
export function readSetting(key) {
  try {
    return globalThis.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeSetting(key, value) {
  try {
    globalThis.localStorage.setItem(key, String(value));
  } catch {
    // The setting simply lasts for this session only.
  }
}

export function parseWhole(text) {
  return /^\s*-?\d+\s*$/.test(text ?? '') ? Number(text) : NaN;
}

export function removeSetting(key) {
  try {
    globalThis.localStorage.removeItem(key);
  } catch {
    // Nothing stored can come back either way.
  }
}
