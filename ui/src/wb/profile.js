'use strict';

import { roundHalfUp } from '../format.js';
import { KS, KSW } from '../science.js';
import { readSetting, writeSetting } from '../storage.js';

// The brand, its stored calibration and learned gains, and the bodies that have
// no colour-temperature setting: the axis every white-balance figure is worked on.

const BRAND_KEY = 'ks-camera';
const CAL_PREFIX = 'ks-cal-';
export const NO_KELVIN_KEY = 'ks-no-kelvin-models';
const CAM_MODEL_KEY = 'ks-cam-model';
export const NO_KELVIN_TAG = '[no-kelvin] ';
const UNNAMED_NO_KELVIN = 'Canon camera';
const GAIN_KEEP = 0.7;

function storedBrand() {
  const key = readSetting(BRAND_KEY);
  return Object.hasOwn(KS.CAMERA_PROFILES, key ?? '') ? key : 'canon';
}

export const camState = { key: storedBrand() };
// Kept after a disconnect and across restarts, so a stored base is read on the
// right axis before the camera reconnects.
export const wbCam = { model: readSetting(CAM_MODEL_KEY) ?? '' };

export function setBrand(key) {
  if (!Object.hasOwn(KS.CAMERA_PROFILES, key)) return;
  camState.key = key;
  writeSetting(BRAND_KEY, key);
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

export function storedCalibration(brand) {
  const record = parseJson(readSetting(CAL_PREFIX + brand));
  return record && typeof record === 'object' && !Array.isArray(record) ? record : null;
}

const positive = (value) => typeof value === 'number' && value > 0;

export function cameraProfile() {
  const shipped = KS.CAMERA_PROFILES[camState.key];
  const record = storedCalibration(camState.key);
  if (!record) return shipped;
  let profile = shipped;
  if (positive(record.duvPerUnit)) {
    profile = { ...profile, gm: { ...profile.gm, duvPerUnit: record.duvPerUnit, estimated: false }, calibrated: record };
  }
  if (positive(record.kelvinGain)) profile = { ...profile, kelvinGain: record.kelvinGain };
  return profile;
}

export function noKelvinModels() {
  const list = parseJson(readSetting(NO_KELVIN_KEY));
  return Array.isArray(list) ? list : [];
}

// Storing and looking up go through this one key, so a body that never named
// its model is found again once it is on the list.
function noKelvinKey() {
  return wbCam.model || UNNAMED_NO_KELVIN;
}

export function wbAxis() {
  const onList = camState.key === 'canon' && noKelvinModels().includes(noKelvinKey());
  return onList ? 'shift' : 'kelvin';
}

export function wbProfile() {
  const profile = cameraProfile();
  if (wbAxis() !== 'shift') return profile;
  const shift = KSW.shiftAxisProfile(profile);
  const record = storedCalibration(camState.key);
  return positive(record?.abGain) ? { ...shift, kelvinGain: record.abGain } : shift;
}

export function abOf(setting) {
  return wbAxis() === 'shift' ? KSW.abFromAxisKelvin(setting.kelvin, cameraProfile()) : 0;
}

// A shift-axis Kelvin is bookkeeping and is never shown.
export function wbSetting(setting) {
  if (!setting) return '—';
  const gm = KSW.gmLabel(roundHalfUp(setting.gm));
  if (wbAxis() === 'shift') return `WB Shift ${KSW.abLabel(roundHalfUp(abOf(setting)))}, ${gm}`;
  return `${setting.kelvin}K, tint ${gm}`;
}

export function wbSettingShort(setting) {
  if (!setting) return '—';
  const gm = KSW.gmLabel(roundHalfUp(setting.gm));
  if (wbAxis() === 'shift') return `${KSW.abLabel(roundHalfUp(abOf(setting)))} ${gm}`;
  return `${setting.kelvin}K ${gm}`;
}

export function isNoKelvinError(err) {
  const text = typeof err === 'string' ? err : String(err?.message ?? err);
  return text.startsWith(NO_KELVIN_TAG);
}

export function rememberNoKelvin() {
  const model = noKelvinKey();
  const list = noKelvinModels();
  if (list.includes(model)) return;
  writeSetting(NO_KELVIN_KEY, JSON.stringify([...list, model]));
}

// A full or blocked store must never break a run, so a failed write is ignored.
export function learnKelvinGain(previous, latest) {
  const gain = KSW.observedKelvinGain(previous, latest);
  if (gain === null) return;
  const record = storedCalibration(camState.key) ?? {};
  const [field, runs] = wbAxis() === 'shift' ? ['abGain', 'abGainRuns'] : ['kelvinGain', 'kelvinGainRuns'];
  record[field] = positive(record[field]) ? GAIN_KEEP * record[field] + (1 - GAIN_KEEP) * gain : gain;
  record[runs] = (Number.isFinite(record[runs]) ? record[runs] : 0) + 1;
  delete record.gmGain;
  delete record.gmGainRuns;
  writeSetting(CAL_PREFIX + camState.key, JSON.stringify(record));
}
