'use strict';

import { byId } from './dom.js';
import { state } from './state.js';
import { parseWhole, readSetting, writeSetting } from './storage.js';

const SAMPLE_SIZE_KEY = 'ks-sample-size';
const DELAY_KEY = 'ks-delay';
const SAMPLE_SIZES = [1, 3, 5, 10];
const DELAY_MIN = 0;
const DELAY_MAX = 30;

function inDelayRange(seconds) {
  return Number.isInteger(seconds) && seconds >= DELAY_MIN && seconds <= DELAY_MAX;
}

// Whole seconds only, halves rounded up, like every rounding on this page.
export function clampDelay(text) {
  const seconds = Number.parseFloat(text);
  if (!Number.isFinite(seconds)) return DELAY_MIN;
  return Math.min(DELAY_MAX, Math.max(DELAY_MIN, Math.floor(seconds + 0.5)));
}

function restoreSampleSize(select) {
  const stored = parseWhole(readSetting(SAMPLE_SIZE_KEY));
  if (!SAMPLE_SIZES.includes(stored)) return;
  state.sampleSize = stored;
  select.value = String(stored);
}

function restoreDelay(field) {
  const stored = parseWhole(readSetting(DELAY_KEY));
  if (inDelayRange(stored)) field.value = String(stored);
}

export function setupSettings() {
  const select = byId('sampleSize');
  const field = byId('camDelay');
  restoreSampleSize(select);
  restoreDelay(field);
  select.addEventListener('change', () => {
    state.sampleSize = Number(select.value);
    writeSetting(SAMPLE_SIZE_KEY, state.sampleSize);
  });
  field.addEventListener('change', () => {
    const seconds = clampDelay(field.value);
    field.value = String(seconds);
    writeSetting(DELAY_KEY, seconds);
  });
}
