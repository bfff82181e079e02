'use strict';

import { KS, KSW } from '../science.js';
import { readSetting, removeSetting, writeSetting } from '../storage.js';
import { wbProfile } from '../wb/profile.js';

// Shooting and applying white balance. Until the camera work lands only the
// base is kept; without a camera nothing is shot or applied.

const BASE_KEY = 'ks-wb-base';

function storedBase() {
  try {
    const base = JSON.parse(readSetting(BASE_KEY));
    if (!Number.isFinite(base?.kelvin) || base.kelvin <= 0 || !Number.isFinite(base.gm)) return null;
    return base;
  } catch {
    return null;
  }
}

// The setting the camera is on: what the next reading is composed onto.
export let wbBase = storedBase();

// Kept across restarts, so a base set before one still stands.
export function setWbBase(base) {
  wbBase = base;
  if (base) writeSetting(BASE_KEY, JSON.stringify(base));
  else removeSetting(BASE_KEY);
}
// What the operator is told to dial.
export let currentRec = null;

export function setCurrentRec(rec) {
  currentRec = rec;
}

export function composeOntoBase(wb) {
  return KSW.composeOntoBase(wb, wbBase, wbProfile(), KS);
}

export function setupShooting() {}
export function renderAppliedNote() {}
export function updateApplyRow() {}
export function setBaselineNote() {}
export function dropStaleBase() {}
