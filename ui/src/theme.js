'use strict';

import { readSetting, writeSetting } from './storage.js';

const THEME_KEY = 'ks-theme';

export function currentTheme() {
  return document.body.dataset.theme;
}

export function applyStoredTheme() {
  document.body.dataset.theme = readSetting(THEME_KEY) || 'dark';
}

export function toggleTheme() {
  const next = currentTheme() === 'dark' ? 'light' : 'dark';
  document.body.dataset.theme = next;
  writeSetting(THEME_KEY, next);
}
