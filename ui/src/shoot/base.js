'use strict';

import { byId, setShown } from '../dom.js';
import { roundHalfUp } from '../format.js';
import { KS, KSW } from '../science.js';
import { readSetting, removeSetting, writeSetting } from '../storage.js';
import { clearWbPasses } from '../wb/confirm.js';
import { wbAxis, wbProfile, wbSetting } from '../wb/profile.js';

// The white balance the camera is on (the base every reading is composed onto)
// and the recommendation to dial.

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

// Kept across restarts, so a base set before one still stands.
export let wbBase = storedBase();
export let currentRec = null;

export function setCurrentRec(rec) {
  currentRec = rec;
}

// base: the setting the reading was shot on, the current one unless given.
export function composeOntoBase(wb, base = wbBase) {
  return KSW.composeOntoBase(wb, base, wbProfile(), KS);
}

function twoDigits(n) {
  return String(n).padStart(2, '0');
}

export function renderAppliedNote() {
  const note = byId('wbAppliedNote');
  if (!wbBase) {
    note.textContent = '';
    setShown(note, false);
    return;
  }
  const at = new Date(wbBase.at);
  const time = Number.isNaN(at.getTime()) ? '' : ` · ${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
  note.textContent =
    wbAxis() === 'shift'
      ? `Source WB: camera's own WB with ${wbSetting(wbBase)}${time}`
      : `Source WB: camera is on ${wbBase.kelvin}K, shift ${KSW.gmLabel(roundHalfUp(wbBase.gm))}${time}`;
  setShown(note, true);
}

export function saveBase() {
  if (wbBase) {
    wbBase.axis = wbAxis();
    writeSetting(BASE_KEY, JSON.stringify(wbBase));
  } else {
    removeSetting(BASE_KEY);
  }
  renderAppliedNote();
}

export function setWbBase(base) {
  wbBase = base;
  saveBase();
}

// Run when a body connects: a base recorded on the other axis would be read in
// the wrong units.
export function dropStaleBase() {
  if (!wbBase || (wbBase.axis ?? 'kelvin') === wbAxis()) return;
  wbBase = null;
  clearWbPasses();
  saveBase();
}

export function setBaselineNote(text) {
  const note = byId('wbBaselineNote');
  note.textContent = text;
  setShown(note, Boolean(text));
}
