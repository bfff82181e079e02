'use strict';

import { errorText, invoke } from '../bridge.js';
import { bodyName, cam, camError } from '../camera/index.js';
import { byId, setShown } from '../dom.js';
import { roundHalfUp } from '../format.js';
import { KSW } from '../science.js';
import { applyWbTargetUI, dropShownReading } from '../wb/index.js';
import { abOf, camState, isNoKelvinError, rememberNoKelvin, wbAxis, wbSetting } from '../wb/profile.js';
import { currentRec, setWbBase } from './base.js';

// The Kelvin carries the whole amber/blue correction, so B/A is written as 0 and
// clears whatever another job left on the body.
export function applyWbSetting(setting) {
  const shiftGm = roundHalfUp(setting.gm);
  if (wbAxis() === 'shift') {
    return invoke('camera_apply_wb_shift', { shiftGm, shiftAb: roundHalfUp(abOf(setting)) });
  }
  return invoke('camera_apply_white_balance', { kelvin: setting.kelvin, shiftGm, shiftAb: 0 });
}

// Canon only: the tint figures are Canon's steps.
export function updateApplyRow() {
  const shown = cam.connected && camState.key === 'canon' && Boolean(currentRec);
  setShown(byId('wbApplyRow'), shown);
  if (!shown) return;
  byId('wbApply').disabled = false;
  const sets =
    wbAxis() === 'shift'
      ? `sets ${wbSetting(currentRec)}`
      : `sets ${currentRec.kelvin}K, shift ${KSW.gmLabel(roundHalfUp(currentRec.gm))}, B/A 0`;
  byId('wbApplyNote').textContent = currentRec.composed ? `${sets} — refined from the current setting` : sets;
}

function noKelvinBody() {
  rememberNoKelvin();
  setWbBase(null);
  dropShownReading();
  updateApplyRow();
  applyWbTargetUI();
  camError(
    `The ${bodyName()} has no Kelvin white balance, so it will be corrected with WB Shift instead, on top of its own Custom WB. Shoot & sample again.`,
  );
}

async function applyToCamera() {
  const rec = currentRec;
  if (!rec) return;
  const button = byId('wbApply');
  const content = [...button.childNodes].map((node) => node.cloneNode(true));
  button.disabled = true;
  button.textContent = 'Applying…';
  try {
    await applyWbSetting(rec);
    camError('');
    byId('wbApplyNote').textContent = `applied ${wbSetting(rec)}`;
    // What the camera now carries is the source of the next reading.
    setWbBase({ kelvin: rec.kelvin, gm: roundHalfUp(rec.gm), at: new Date().toISOString() });
  } catch (err) {
    if (isNoKelvinError(err)) noKelvinBody();
    else camError(errorText(err));
  } finally {
    button.replaceChildren(...content);
    button.disabled = false;
  }
}

export function bindApply() {
  byId('wbApply').addEventListener('click', applyToCamera);
}
