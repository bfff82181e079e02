'use strict';

import { invoke } from '../bridge.js';
import { cam } from '../camera/index.js';
import { refreshCamNow } from '../guide/index.js';
import { KSW } from '../science.js';
import { camState, wbAxis } from '../wb/profile.js';
import { wbTargetKelvin } from '../wb/target.js';
import { calib, calibShiftFor } from './state.js';

// With a camera the app dials each frame's shift itself, since a mis-set amount
// or a B/A left from another job would make the figure wrong for every reading
// after it, and puts the operator's own setting back afterwards.

// The units are Canon's steps, sent whole, as the Apply row sends them; any
// other body, or a fraction, is dialled by hand.
export function cameraDials(step = 'shifted') {
  return cam.connected && camState.key === 'canon' && Number.isInteger(calibShiftFor(step));
}

// What to put back once both frames are in: the body's own setting, taken before
// the wizard's first write and never again while one is kept, so a second
// baseline or a shifted frame shot first never stores the wizard's own values.
function remembered(st, shiftOnly) {
  const own = { gm: st.shiftGm ?? 0, ab: st.shiftAb ?? 0 };
  if (shiftOnly) return { shiftOnly: true, ...own };
  if (KSW.isAutoWbMode(st.modeCode)) return { preset: 'auto', ...own };
  return { kelvin: st.kelvin, ...own };
}

// Colour temperature holds its Kelvin; Auto re-decides every frame, so it is
// held at the light source's Kelvin for the pair; a preset or Custom WB is
// already fixed and keeps its mode, with only the shift written.
export async function applyCalibShift() {
  const st = await invoke('camera_white_balance_state');
  const hasKelvin = st.kelvin !== null && st.kelvin !== undefined;
  const shiftOnly = wbAxis() === 'shift' || (!hasKelvin && !KSW.isAutoWbMode(st.modeCode));
  if (!calib.restore && st) calib.restore = remembered(st, shiftOnly);
  const shiftGm = calibShiftFor(calib.step);
  if (shiftOnly) {
    await invoke('camera_apply_wb_shift', { shiftGm, shiftAb: 0 });
    return;
  }
  const kelvin = hasKelvin ? st.kelvin : wbTargetKelvin();
  await invoke('camera_apply_white_balance', { kelvin, shiftGm, shiftAb: 0 });
}

async function putBack(r) {
  if (r.shiftOnly) return invoke('camera_apply_wb_shift', { shiftGm: r.gm, shiftAb: r.ab });
  if (r.preset) {
    await invoke('camera_set_wb_preset', { preset: r.preset });
    return invoke('camera_apply_wb_shift', { shiftGm: r.gm, shiftAb: r.ab });
  }
  return invoke('camera_apply_white_balance', { kelvin: r.kelvin, shiftGm: r.gm, shiftAb: r.ab });
}

// Tidying up: the reading is already taken, so a failure changes nothing. The
// strip is read again either way, so it shows what the body carries now.
export async function restoreAfterCalibration() {
  const r = calib.restore;
  calib.restore = null;
  if (!r || !cam.connected) return;
  try {
    await putBack(r);
  } catch {
    // The operator's setting stays as the wizard left it.
  }
  await refreshCamNow();
}
