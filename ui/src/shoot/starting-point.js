'use strict';

import { invoke } from '../bridge.js';
import { bodyName } from '../camera/index.js';
import { KSW } from '../science.js';
import { cameraProfile, isNoKelvinError, rememberNoKelvin, wbAxis } from '../wb/profile.js';
import { resolvedTargetKey, wbTargetKelvin, wbTargetLabel } from '../wb/target.js';
import { applyWbTargetUI } from '../wb/index.js';

// Settles on the body the white balance a fresh measurement is shot on, and says
// what it did. A reading is only worth anything against a setting known exactly.

const COLOUR_TEMPERATURE = 9;

function setKelvin(kelvin, shiftGm, shiftAb) {
  return invoke('camera_apply_white_balance', { kelvin, shiftGm, shiftAb });
}

async function fromCameraSetting() {
  const st = await invoke('camera_white_balance_state');
  if (st.kelvin !== null && st.kelvin !== undefined) {
    const start = `starting from the camera's own setting`;
    const gm = KSW.gmLabel(st.shiftGm);
    if (st.shiftAb === 0) return { kelvin: st.kelvin, gm: st.shiftGm, note: `${start}: ${st.kelvin}K, shift ${gm}` };
    // Amber/blue is the one axis that biases every reading.
    await setKelvin(st.kelvin, st.shiftGm, 0);
    return {
      kelvin: st.kelvin,
      gm: st.shiftGm,
      note: `${start}, ${st.kelvin}K, shift ${gm} — its B/A shift of ${st.shiftAb} was zeroed, as that axis biases every reading`,
    };
  }
  if (st.nominalKelvin !== null && st.nominalKelvin !== undefined) {
    await setKelvin(st.nominalKelvin, 0, 0);
    return {
      kelvin: st.nominalKelvin,
      gm: 0,
      note: `camera was on the ${st.mode} preset — set to its nominal ${st.nominalKelvin}K, tint 0, so the starting point is exact`,
    };
  }
  const k = wbTargetKelvin();
  await setKelvin(k, 0, 0);
  return {
    kelvin: k,
    gm: 0,
    note: `camera was on ${st.mode}, which has no fixed value to measure against — set to ${k}K (Flash), tint 0. Pick a light source to start elsewhere.`,
  };
}

async function kelvinStart() {
  if (resolvedTargetKey() === 'camera') return fromCameraSetting();
  const k = wbTargetKelvin();
  await setKelvin(k, 0, 0);
  return { kelvin: k, gm: 0, note: `camera set to ${k}K, tint 0 (${wbTargetLabel()}) for this reading` };
}

function presetForLight() {
  const key = resolvedTargetKey();
  if (key === 'tungsten') return 'tungsten';
  return key === 'daylight' || key === 'led' ? 'daylight' : 'flash';
}

// A body without colour temperature keeps its own white balance and is
// corrected with the shift alone; Auto re-decides every frame, so it is pinned
// to a preset first.
async function shiftStart(reason) {
  const st = await invoke('camera_white_balance_state');
  let mode = st.mode;
  let changed = '';
  if (KSW.isAutoWbMode(st.modeCode)) {
    mode = await invoke('camera_set_wb_preset', { preset: presetForLight() });
    changed = `it was on Auto WB, which changes every frame, so it was set to the ${mode} preset; `;
  }
  const keep = resolvedTargetKey() === 'camera';
  const ab = keep ? (st.shiftAb ?? 0) : 0;
  const gm = keep ? (st.shiftGm ?? 0) : 0;
  await invoke('camera_apply_wb_shift', { shiftGm: gm, shiftAb: ab });
  const own = st.modeCode === COLOUR_TEMPERATURE ? 'its own white balance' : `its own ${mode} white balance`;
  return {
    kelvin: KSW.axisKelvinFromAb(ab, cameraProfile()),
    gm,
    note: `${reason}this camera has no Kelvin setting, so it stays on ${own} and is corrected with WB Shift — ${changed}starting from ${KSW.abLabel(ab)}, ${KSW.gmLabel(gm)}`,
  };
}

export async function establishStartingPoint() {
  if (wbAxis() === 'shift') return shiftStart('');
  try {
    return await kelvinStart();
  } catch (err) {
    if (!isNoKelvinError(err)) throw err;
  }
  rememberNoKelvin();
  applyWbTargetUI();
  return shiftStart(`the ${bodyName()} would not go to colour temperature — `);
}
