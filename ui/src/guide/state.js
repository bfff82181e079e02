'use strict';

import { readSetting, removeSetting, writeSetting } from '../storage.js';

// The guided run's record and the settings it reads at every use, so a change
// takes effect at the next step.

const MODE_KEY = 'ks-guide-mode';
const LEVER_KEY = 'ks-guide-lever';
const FLASH_STEP_KEY = 'ks-flash-step';
const HOLD_KEY = 'ks-guide-hold';
const LOCK_KEY = 'ks-guide-lock';
const FLASH_STEPS = ['auto', 'tenth', 'third', 'half', 'whole'];
const DELAY_MAX = 30;

const inUnit = (value) => typeof value === 'number' && value >= 0 && value <= 1;

// A stored area is taken only when it is a real box inside the photo; anything
// else means no remembered area.
export function parseStoredLock(text) {
  let stored;
  try {
    stored = JSON.parse(text);
  } catch {
    return null;
  }
  const region = stored?.region;
  if (!region || ![region.fx0, region.fy0, region.fx1, region.fy1].every(inUnit)) return null;
  if (!(region.fx1 > region.fx0 && region.fy1 > region.fy0)) return null;
  const aspect = typeof stored.aspect === 'number' && stored.aspect > 0 ? stored.aspect : null;
  return { region: { fx0: region.fx0, fy0: region.fy0, fx1: region.fx1, fy1: region.fy1 }, aspect };
}

const remembered = parseStoredLock(readSetting(LOCK_KEY));

export const G = {
  phase: 'ready',
  abort: false,
  lock: remembered?.region ?? null,
  lockAspect: remembered?.aspect ?? null,
  lockRef: null,
  waiter: null,
  shots: 0,
  t0: 0,
  wbAtStart: '',
  changed: {},
};

export class GuideStopped extends Error {
  constructor() {
    super('Stopped');
    this.name = 'GuideStopped';
  }
}

export function storeLock() {
  if (G.lock) writeSetting(LOCK_KEY, JSON.stringify({ region: G.lock, aspect: G.lockAspect }));
  else removeSetting(LOCK_KEY);
}

export function guideMode() {
  return readSetting(MODE_KEY) === 'ambient' ? 'ambient' : 'flash';
}

export function setGuideMode(mode) {
  writeSetting(MODE_KEY, mode);
}

export function guideLever() {
  return readSetting(LEVER_KEY) === 'aperture' ? 'aperture' : 'iso';
}

export function flashStepSetting() {
  const stored = readSetting(FLASH_STEP_KEY);
  return FLASH_STEPS.includes(stored) ? stored : 'auto';
}

export function holdArea() {
  return readSetting(HOLD_KEY) === '1';
}

export function setHoldArea(on) {
  writeSetting(HOLD_KEY, on ? '1' : '0');
}

export function storeLever(value) {
  writeSetting(LEVER_KEY, value);
}

export function storeFlashStep(value) {
  writeSetting(FLASH_STEP_KEY, value);
}

// The countdown of every guided shot is the camera bar's Delay field.
export function guideDelay() {
  const seconds = Number.parseInt(document.getElementById('camDelay').value, 10);
  if (Number.isNaN(seconds)) return 0;
  return Math.min(DELAY_MAX, Math.max(0, seconds));
}
