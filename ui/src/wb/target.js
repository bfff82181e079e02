'use strict';

import { cam } from '../camera/index.js';
import { KS } from '../science.js';
import { wbBase } from '../shoot/index.js';
import { parseWhole, readSetting, writeSetting } from '../storage.js';
import { camState } from './profile.js';

// The light source a fresh reading is mapped through when there is no base.

const TARGET_KEY = 'ks-wb-target';
const KELVIN_KEY = 'ks-wb-kelvin';
const EXPLICIT_KEY = 'ks-wb-target-explicit';
const TARGET_KEYS = ['camera', 'flash', 'daylight', 'led', 'tungsten', 'custom'];
export const KELVIN_MIN = 2500;
export const KELVIN_MAX = 10000;
const DEFAULT_KELVIN = 5600;

function storedKey() {
  const key = readSetting(TARGET_KEY);
  return TARGET_KEYS.includes(key) ? key : 'flash';
}

function storedKelvin() {
  const kelvin = parseWhole(readSetting(KELVIN_KEY));
  return isTargetKelvin(kelvin) ? kelvin : DEFAULT_KELVIN;
}

export function isTargetKelvin(kelvin) {
  return Number.isInteger(kelvin) && kelvin >= KELVIN_MIN && kelvin <= KELVIN_MAX;
}

export const wbTargetState = { key: storedKey(), kelvin: storedKelvin() };

export function chooseTarget(key) {
  if (!TARGET_KEYS.includes(key)) return;
  wbTargetState.key = key;
  writeSetting(TARGET_KEY, key);
  writeSetting(EXPLICIT_KEY, '1');
}

export function setCustomKelvin(kelvin) {
  wbTargetState.kelvin = kelvin;
  writeSetting(KELVIN_KEY, kelvin);
}

export function cameraTargetAvailable() {
  return cam.connected && camState.key === 'canon';
}

export function resolvedTargetKey() {
  return wbTargetState.key === 'camera' && !cameraTargetAvailable() ? 'flash' : wbTargetState.key;
}

// A body on Auto has nothing to read back, so "camera" falls back to flash.
export function wbTargetKelvin() {
  if (wbTargetState.key === 'custom') return wbTargetState.kelvin;
  if (wbTargetState.key === 'camera') return KS.WB_TARGETS.flash.kelvin;
  return KS.WB_TARGETS[wbTargetState.key].kelvin;
}

export function wbTargetLabel() {
  if (wbTargetState.key === 'custom') return 'Custom';
  if (wbTargetState.key === 'camera') return 'Current camera WB';
  return KS.WB_TARGETS[wbTargetState.key].label;
}

// base: the setting the frame was shot on (for the Kelvin, the current one
// unless given); without one, the light source is what the photo was shot at.
export function anchorKelvin(base = wbBase) {
  return base ? base.kelvin : wbTargetKelvin();
}

export function anchorLabel(base) {
  return base ? 'camera setting' : wbTargetLabel();
}

// Run on every camera status change: a value stored before the option existed
// is not taken as the operator's choice.
export function defaultTargetToCameraIfUnchosen() {
  if (!cameraTargetAvailable() || readSetting(EXPLICIT_KEY) === '1') return;
  wbTargetState.key = 'camera';
  writeSetting(TARGET_KEY, 'camera');
}
