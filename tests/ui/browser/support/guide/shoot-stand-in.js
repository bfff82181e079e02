'use strict';

// Shooting as the guided run calls it, for the guided tests until the page's
// own shooting module lands: the base and recommendation records of that
// module, and a plain capture, starting point, shot check and apply over the
// camera commands.
import { invoke } from '../../../../../ui/src/bridge.js';
import { cam, live, setLiveView } from '../../../../../ui/src/camera/index.js';
import { KS, KSW } from '../../../../../ui/src/science.js';
import { readSetting, removeSetting, writeSetting } from '../../../../../ui/src/storage.js';
import { applyWbTargetUI } from '../../../../../ui/src/wb/target-ui.js';
import {
  abOf, camState, cameraProfile, isNoKelvinError, rememberNoKelvin, wbAxis, wbProfile, wbSetting,
} from '../../../../../ui/src/wb/profile.js';
import { resolvedTargetKey, wbTargetKelvin, wbTargetLabel } from '../../../../../ui/src/wb/target.js';

const BASE_KEY = 'ks-wb-base';

function storedBase() {
  try {
    const base = JSON.parse(readSetting(BASE_KEY));
    return Number.isFinite(base?.kelvin) && Number.isFinite(base.gm) ? base : null;
  } catch {
    return null;
  }
}

export let wbBase = storedBase();
export let currentRec = null;

export function setWbBase(base) {
  wbBase = base;
  if (base) writeSetting(BASE_KEY, JSON.stringify(base));
  else removeSetting(BASE_KEY);
}

export function saveBase() {
  if (wbBase) wbBase.axis = wbAxis();
  setWbBase(wbBase);
}

export function setCurrentRec(rec) {
  currentRec = rec;
}

export function composeOntoBase(wb) {
  return KSW.composeOntoBase(wb, wbBase, wbProfile(), KS);
}

window.__beeps = [];
export function beep(frequency, ms) {
  window.__beeps.push([frequency, ms]);
}

export function setupShooting() {}
export function renderAppliedNote() {}
export function updateApplyRow() {}
export function setBaselineNote() {}
export function dropStaleBase() {}

export async function captureFrame({ seconds, button }) {
  if (!cam.connected) throw new Error('No camera connected.');
  if (cam.busy) throw new Error('The camera is busy.');
  cam.busy = true;
  const content = button.innerHTML;
  let left = seconds;
  const tick = () => {
    button.textContent = left > 0 ? `⬤ Shooting in ${left}…` : '⬤ Capturing…';
  };
  tick();
  const timer = setInterval(() => {
    left = Math.max(0, left - 1);
    tick();
  }, 1000);
  try {
    const shot = await invoke('camera_trigger', { delayMs: seconds * 1000 });
    const response = await fetch(window.shell.resourceUrl('latest', 'ksshot'));
    if (!response.ok) throw new Error('the captured frame could not be read back');
    const bytes = new Uint8Array(await response.arrayBuffer());
    cam.lastShot = KSW.parseCanonShotWb(bytes);
    return new File([bytes], shot.filename, { type: 'image/jpeg' });
  } finally {
    if (live.on) await setLiveView(false, true);
    clearInterval(timer);
    button.innerHTML = content;
    cam.busy = false;
  }
}

async function shiftStart(reason) {
  const state = await invoke('camera_white_balance_state');
  if (KSW.isAutoWbMode(state.modeCode)) await invoke('camera_set_wb_preset', { preset: 'flash' });
  await invoke('camera_apply_wb_shift', { shiftGm: 0, shiftAb: 0 });
  return {
    kelvin: KSW.axisKelvinFromAb(0, cameraProfile()),
    gm: 0,
    note: `${reason}this camera has no Kelvin setting, so it stays on its own white balance and is corrected with WB Shift — starting from 0, 0`,
  };
}

async function kelvinStart() {
  const kelvin = resolvedTargetKey() === 'camera' ? KS.WB_TARGETS.flash.kelvin : wbTargetKelvin();
  await invoke('camera_apply_white_balance', { kelvin, shiftGm: 0, shiftAb: 0 });
  return { kelvin, gm: 0, note: `camera set to ${kelvin}K, tint 0 (${wbTargetLabel()}) for this reading` };
}

export async function establishStartingPoint() {
  if (wbAxis() === 'shift') return shiftStart('');
  try {
    return await kelvinStart();
  } catch (err) {
    if (!isNoKelvinError(err)) throw err;
    rememberNoKelvin();
    applyWbTargetUI();
    return shiftStart(`the ${cam.model || 'camera'} would not go to colour temperature — `);
  }
}

export function shotWbProblem() {
  if (!wbBase || camState.key !== 'canon') return null;
  const expected = { axis: wbAxis(), kelvin: wbBase.kelvin, ab: abOf(wbBase), gm: wbBase.gm };
  const m = KSW.wbShotMismatch(expected, cam.lastShot);
  if (!m) return null;
  if (m.problem === 'no-kelvin') {
    return {
      problem: 'no-kelvin',
      text: `The ${cam.model || 'camera'} has no Kelvin white balance — this photo was shot on its own WB, not ${wbBase.kelvin}K.`,
    };
  }
  if (m.problem === 'auto') return { problem: 'auto', text: 'This photo was shot on Auto WB.' };
  return { problem: 'not-applied', text: `This photo was shot on other values — not the ${wbSetting(wbBase)} Kestrane set.` };
}

export function applyWbSetting(setting) {
  const shiftGm = Math.round(setting.gm);
  if (wbAxis() === 'shift') return invoke('camera_apply_wb_shift', { shiftGm, shiftAb: Math.round(abOf(setting)) });
  return invoke('camera_apply_white_balance', { kelvin: setting.kelvin, shiftGm, shiftAb: 0 });
}
