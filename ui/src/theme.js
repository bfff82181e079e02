'use strict';

import { readSetting, writeSetting } from './storage.js';

const THEME_KEY = 'ks-theme';
const listeners = [];

export function currentTheme() {
  return document.body.dataset.theme;
}

export function applyStoredTheme() {
  document.body.dataset.theme = readSetting(THEME_KEY) || 'dark';
}

export function onThemeChange(listener) {
  listeners.push(listener);
}

export function toggleTheme() {
  const next = currentTheme() === 'dark' ? 'light' : 'dark';
  document.body.dataset.theme = next;
  writeSetting(THEME_KEY, next);
  for (const listener of listeners) listener(next);
}
