'use strict';

import { errorText, invoke } from '../bridge.js';
import { byId, setShown } from '../dom.js';
import { renderGuideReady } from '../guide/index.js';
import { activeTab } from '../tabs.js';
import { camError } from './error-line.js';
import { cam } from './state.js';

const EXPOSURE_CONTROLS = [
  { key: 'iso', select: 'camIso', wrap: 'camIsoWrap', current: 'isoCurrent' },
  { key: 'aperture', select: 'camAperture', wrap: 'camApertureWrap', current: 'apertureCurrent' },
  { key: 'shutter', select: 'camShutter', wrap: 'camShutterWrap', current: 'shutterCurrent' },
  { key: 'compensation', select: 'camComp', wrap: 'camCompWrap', current: 'compensationCurrent' },
];

export let lastExposureOpts = null;

function fillSelect(select, choices, current) {
  select.replaceChildren(
    ...choices.map(({ value, label }) => {
      const option = document.createElement('option');
      option.value = String(value);
      option.textContent = label;
      return option;
    }),
  );
  select.value = String(current);
}

// A mode that leaves a setting to the body offers no list for it, and the
// select goes with it.
export function renderExposureOptions(opts) {
  lastExposureOpts = opts ?? null;
  let anyShown = false;
  for (const row of EXPOSURE_CONTROLS) {
    const list = opts?.[row.key] ?? [];
    fillSelect(byId(row.select), list, opts?.[row.current]);
    setShown(byId(row.wrap), list.length > 0);
    anyShown ||= list.length > 0;
  }
  setShown(byId('camExposureBar'), anyShown);
  const mode = opts?.shootingMode;
  byId('camExposureNote').textContent = anyShown && mode ? `${mode} mode` : '';
  renderGuideReady();
}

function hideExposure() {
  setShown(byId('camExposureBar'), false);
  lastExposureOpts = null;
  renderGuideReady();
}

export async function refreshExposure() {
  if (!cam.connected) {
    hideExposure();
    return;
  }
  try {
    renderExposureOptions(await invoke('camera_exposure_options'));
  } catch {
    hideExposure();
  }
}

async function changeExposure(row) {
  const select = byId(row.select);
  const value = Number.parseInt(select.value, 10);
  if (Number.isNaN(value)) return;
  select.disabled = true;
  try {
    renderExposureOptions(await invoke('camera_set_exposure', { setting: row.key, value }));
    camError('');
  } catch (err) {
    camError(errorText(err));
    await refreshExposure();
  } finally {
    select.disabled = false;
  }
}

// One set of controls serves every tab: the elements move, they are never copied.
export function placeExposureBar() {
  const bar = byId('cameraBar');
  const tab = activeTab();
  const exposure = byId('camExposureBar');
  const primary = byId('camPrimary');
  const expSlot = tab === 'guide' ? byId('gExpSlot') : bar;
  if (exposure.parentElement !== expSlot) expSlot.append(exposure);
  const primarySlot = { wb: byId('wbCamSlot'), exp: byId('expCamSlot') }[tab] ?? bar;
  if (primary.parentElement !== primarySlot) primarySlot.append(primary);
}

export function bindExposureControls() {
  for (const row of EXPOSURE_CONTROLS) {
    byId(row.select).addEventListener('change', () => changeExposure(row));
  }
}
