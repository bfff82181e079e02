'use strict';

import { errorText } from '../bridge.js';
import { cam, camError, live, setLiveView } from '../camera/index.js';
import { byId, setShown } from '../dom.js';
import { routeImageFile } from '../intake/index.js';
import { clampDelay } from '../settings.js';
import { state } from '../state.js';
import { activeTab } from '../tabs.js';
import { armConfirm, renderWbPrimary } from '../wb/index.js';
import { clearWbPasses } from '../wb/confirm.js';
import { rememberNoKelvin } from '../wb/profile.js';
import { applyWbTargetUI } from '../wb/target-ui.js';
import { renderWbTrail, resetWbTrail } from '../wb/trail.js';
import { wbRetestPending } from '../wb/tab.js';
import { applyCalibShift, calib, calibCaptureArmed, cameraDials } from '../wizard/index.js';
import { setBaselineNote, setWbBase } from './base.js';
import { captureFrame } from './capture.js';
import { establishStartingPoint } from './starting-point.js';
import { shotWbProblem } from './shot-check.js';

const CALIB_SHIFT_FAILED =
  'Could not set the shift for this calibration frame, so it would be measuring something other than what it says. ';
const UNKNOWN_BASE =
  'Could not establish what white balance the camera is on, so this reading would be measured against an unknown baseline. ';

// From the press to the photo in its sampler; a second press meanwhile does nothing.
let pressed = false;

async function freshStart() {
  const start = await establishStartingPoint();
  setWbBase({ kelvin: start.kelvin, gm: start.gm, at: new Date().toISOString() });
  clearWbPasses();
  setBaselineNote(start.note);
}

// Prepares the body for a white-balance frame; false when nothing may be shot.
async function prepareWbShot(calibFrame) {
  try {
    if (!calibFrame) {
      if (state.wbMode !== 'confirm') await freshStart();
    } else if (cameraDials(calib.step)) {
      await applyCalibShift();
    }
    return true;
  } catch (err) {
    camError((calibFrame ? CALIB_SHIFT_FAILED : UNKNOWN_BASE) + errorText(err));
    return false;
  }
}

// The body shot on something else than colour temperature: it joins the shift
// axis at once and is set up again, and this photo is not measured.
async function joinShiftAxis(text) {
  rememberNoKelvin();
  state.wbMode = 'recommend';
  setShown(byId('wbConfirmBtn'), false);
  setShown(byId('wbConfirmResult'), false);
  resetWbTrail();
  renderWbTrail();
  try {
    await freshStart();
  } catch (err) {
    setWbBase(null);
    camError(`${text} ${errorText(err)}`);
    return;
  }
  applyWbTargetUI();
  renderWbPrimary();
  camError(`${text} The camera is ready — Shoot & sample again.`);
}

// Whether the photo may be measured, after telling the operator what is wrong.
async function photoMeasurable() {
  const problem = shotWbProblem();
  if (!problem) return true;
  if (problem.problem === 'no-kelvin') {
    await joinShiftAxis(problem.text);
    return false;
  }
  camError(problem.text);
  return problem.problem === 'not-applied';
}

async function shootFor(tab) {
  // A calibration frame goes to the wizard even while a retest is pending.
  if (!calibCaptureArmed() && wbRetestPending()) armConfirm();
  const seconds = clampDelay(byId('camDelay').value);
  const calibFrame = tab === 'wb' && calibCaptureArmed();
  if (tab === 'wb' && !(await prepareWbShot(calibFrame))) return;
  if (live.wanted && !live.on) await setLiveView(true, true);
  try {
    const file = await captureFrame({ seconds, button: byId('camShoot') });
    if (tab === 'wb' && !calibFrame && !(await photoMeasurable())) return;
    await routeImageFile(file, 'camera', tab);
  } catch (err) {
    camError(errorText(err));
  }
}

// The photo belongs to the tab that was showing when the button was pressed:
// switching tabs during the countdown must not split a start from its photo.
export async function shootAndSample() {
  if (!cam.connected || cam.busy || pressed) return;
  pressed = true;
  const button = byId('camShoot');
  button.setAttribute('aria-busy', 'true');
  try {
    await shootFor(activeTab());
  } finally {
    pressed = false;
    button.removeAttribute('aria-busy');
  }
}
