'use strict';

import { byId, setShown } from '../dom.js';
import { syncGuideOptions } from '../guide/index.js';
import { parseWhole } from '../storage.js';
import { wbAxis } from './profile.js';
import { redrawWB } from './render.js';
import {
  cameraTargetAvailable,
  chooseTarget,
  isTargetKelvin,
  resolvedTargetKey,
  setCustomKelvin,
  wbTargetKelvin,
  wbTargetState,
} from './target.js';

// The light-source row: what the next shot will do, and the reading re-mapped
// through the new anchor.

function targetHint(key) {
  const available = cameraTargetAvailable();
  if (available && wbAxis() === 'shift') {
    return (
      'This camera has no Kelvin setting. Kestrane keeps its own Custom WB (or preset) and corrects with WB Shift. ' +
      (key === 'camera' ? 'Starts from the shift the camera is on now.' : 'The shift is reset to 0 before each measurement.')
    );
  }
  if (key === 'camera') {
    return 'Reads the white balance the camera is on and starts from there. Pick a light source instead to set the camera to a fixed value first.';
  }
  if (available) {
    return `The camera will be set to ${wbTargetKelvin()}K, tint 0, before each measurement. Choose “Current camera WB” to start from its own setting instead.`;
  }
  return 'The colour temperature your test photo was shot at.';
}

// Run on every camera status change too, which never changes a reading shown.
export function applyWbTargetUI() {
  const select = byId('wbTarget');
  const key = resolvedTargetKey();
  select.querySelector('option[value="camera"]').hidden = !cameraTargetAvailable();
  select.value = key;
  setShown(byId('wbKelvinWrap'), wbTargetState.key === 'custom');
  const field = byId('wbTargetK');
  if (parseWhole(field.value) !== wbTargetState.kelvin) field.value = String(wbTargetState.kelvin);
  byId('wbTargetHint').textContent = targetHint(key);
  syncGuideOptions();
}

// A reading taken without a base is mapped through the light source; an
// earlier verdict no longer describes what would be dialled.
function lightSourceChanged() {
  applyWbTargetUI();
  if (redrawWB()) setShown(byId('wbConfirmResult'), false);
}

export function bindTargetControls() {
  byId('wbTarget').addEventListener('change', (event) => {
    chooseTarget(event.target.value);
    lightSourceChanged();
  });
  byId('wbTargetK').addEventListener('input', (event) => {
    const kelvin = parseWhole(event.target.value);
    if (!isTargetKelvin(kelvin)) return;
    setCustomKelvin(kelvin);
    lightSourceChanged();
  });
}
