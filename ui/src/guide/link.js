'use strict';

import * as shoot from '../shoot/index.js';
import * as wb from '../wb/index.js';

// What the guided run uses of shooting, read through the module's namespace so
// that every value is the one in force at the call.

export {
  applyBrightLive, cam, drawLiveBox, guideLiveWanted, lastExposureOpts, live, refreshExposure, renderExposureOptions,
  setLiveView, showGuideLive,
} from '../camera/index.js';

export function captureFrame(options) {
  return shoot.captureFrame(options);
}

export function shotWbProblem() {
  return shoot.shotWbProblem();
}

export function establishStartingPoint() {
  return shoot.establishStartingPoint();
}

export function wbBase() {
  return shoot.wbBase;
}

export function currentRec() {
  return shoot.currentRec;
}

export function setCurrentRec(rec) {
  shoot.setCurrentRec(rec);
}

export function composeOntoBase(reading) {
  return shoot.composeOntoBase(reading);
}

export function setBaselineNote(text) {
  shoot.setBaselineNote(text);
}

export function beep(frequency, ms) {
  shoot.beep?.(frequency, ms);
}

// The source moves to what the camera now carries.
export function setBase(kelvin, gm) {
  shoot.setWbBase({ kelvin, gm, at: new Date().toISOString() });
  shoot.saveBase?.();
}

export function applyWbSetting(setting) {
  return (wb.applyWbSetting ?? shoot.applyWbSetting)(setting);
}
