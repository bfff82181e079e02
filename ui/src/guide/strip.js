'use strict';

import { invoke } from '../bridge.js';
import { byId, isShown, setShown } from '../dom.js';
import { roundHalfUp } from '../format.js';
import { KSW } from '../science.js';
import { activeTab } from '../tabs.js';
import { wbAxis } from '../wb/profile.js';
import { cam, lastExposureOpts } from './link.js';
import { G } from './state.js';

// "On the camera now": what the body carries, and what the run changed on it.

const FLASH_MS = 1800;
const EXPOSURE_LABELS = [
  ['iso', 'isoCurrent'],
  ['aperture', 'apertureCurrent'],
  ['shutter', 'shutterCurrent'],
];
const flashTimers = new Map();

export function fmtWbState(state) {
  if (!state) return '—';
  const gm = KSW.gmLabel(roundHalfUp(state.shiftGm ?? 0));
  if (wbAxis() === 'shift') {
    const mode = state.kelvin != null ? 'Own WB' : state.mode;
    return `${mode} · WB Shift ${KSW.abLabel(state.shiftAb ?? 0)}, ${gm}`;
  }
  if (state.kelvin != null) {
    const ab = state.shiftAb ? ` · B/A ${state.shiftAb}` : '';
    return `${state.kelvin}K · tint ${gm}${ab}`;
  }
  return state.nominalKelvin != null ? `${state.mode} preset (≈${state.nominalKelvin}K)` : state.mode;
}

export function exposureSummary() {
  const opts = lastExposureOpts;
  if (!opts) return '—';
  const labels = EXPOSURE_LABELS.map(([list, current]) => opts[list]?.find((c) => c.value === opts[current])?.label);
  return labels.filter(Boolean).join(' · ');
}

function flashRow(row) {
  clearTimeout(flashTimers.get(row));
  row.classList.remove('flash');
  // A reflow between removing and adding restarts the highlight.
  void row.offsetWidth;
  row.classList.add('flash');
  flashTimers.set(
    row,
    setTimeout(() => row.classList.remove('flash'), FLASH_MS),
  );
}

function renderRow(row, tag, before) {
  const changed = before !== undefined;
  row.classList.toggle('changed', changed);
  tag.textContent = changed ? `✓ set by Kestrane${before ? ` — was ${before}` : ''}` : '';
}

// changedRow: "wb" or "exp", the row that just changed.
export async function refreshCamNow(changedRow) {
  const strip = byId('gCamNow');
  if (!cam.connected) {
    setShown(strip, false);
    return null;
  }
  let state = null;
  try {
    state = await invoke('camera_white_balance_state');
  } catch {
    // The row keeps its dash.
  }
  byId('gNowCamVal').textContent = cam.model;
  setShown(byId('gNowCam'), cam.model !== '');
  byId('gNowWbVal').textContent = fmtWbState(state);
  byId('gNowExpVal').textContent = exposureSummary();
  const selectsShown = activeTab() === 'guide' && isShown(byId('gExpSlot').firstElementChild);
  setShown(byId('gNowExpVal'), !selectsShown);
  renderRow(byId('gNowWb'), byId('gNowWbTag'), G.changed.wb);
  renderRow(byId('gNowExp'), byId('gNowExpTag'), G.changed.exp);
  if (changedRow === 'wb') flashRow(byId('gNowWb'));
  if (changedRow === 'exp') flashRow(byId('gNowExp'));
  setShown(strip, true);
  return state;
}
