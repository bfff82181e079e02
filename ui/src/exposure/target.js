'use strict';

import { counted } from '../format.js';
import { KS } from '../science.js';
import { readSetting, writeSetting } from '../storage.js';

// What the operator meters on, and how close to clipping it sits.

const TARGET_KEY = 'ks-exp-target';
const REFLECT_KEY = 'ks-exp-reflect';
const TARGET_KEYS = ['grey18', 'skin', 'white90', 'paper', 'custom'];
const DEFAULT_REFLECTANCE = 90;
const NOTE_ABOVE = 0.5;
const NOUNS = { grey18: 'grey card', white90: 'white card', paper: 'white paper' };

function storedReflectance() {
  const stored = readSetting(REFLECT_KEY);
  const value = stored === null || stored.trim() === '' ? Number.NaN : Number(stored);
  return isReflectance(value) ? value : DEFAULT_REFLECTANCE;
}

function storedKey() {
  const key = readSetting(TARGET_KEY);
  return TARGET_KEYS.includes(key) ? key : 'grey18';
}

export const expTarget = { key: storedKey(), reflectance: storedReflectance() };

export function chooseExpTarget(key) {
  if (!TARGET_KEYS.includes(key)) return;
  expTarget.key = key;
  writeSetting(TARGET_KEY, key);
}

export function isReflectance(value) {
  return Number.isFinite(value) && value >= 1 && value <= 100;
}

export function setReflectance(value) {
  expTarget.reflectance = value;
  writeSetting(REFLECT_KEY, value);
}

export function targetLinear() {
  if (expTarget.key === 'custom') return KS.targetFromReflectance(expTarget.reflectance);
  return KS.EXPOSURE_TARGETS[expTarget.key].linear;
}

export function targetLabel() {
  if (expTarget.key === 'custom') return `${expTarget.reflectance}% reflectance`;
  return KS.EXPOSURE_TARGETS[expTarget.key].label;
}

// The same transfer as the sample's brightness, so the two levels compare.
export function targetLevel() {
  return KS.linearToSrgb255(targetLinear());
}

export function targetNote() {
  if (targetLinear() <= NOTE_ABOVE) return '';
  const level = targetLevel();
  const paper =
    expTarget.key === 'paper'
      ? 'Most printer paper also contains brighteners that glow blue under flash, so white balance comes out slightly too warm. '
      : '';
  return (
    `A ${targetLabel()} meters at ${level}/255 — only ${counted(255 - level, 'level')} below clipping. Camera picture styles ` +
    'roll off highlights there, so this reads low and tends to overexpose. ' +
    paper +
    'An 18% grey card is the most accurate target.'
  );
}

export function targetNoun() {
  return NOUNS[expTarget.key] ?? 'card';
}
