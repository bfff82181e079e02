'use strict';

// The tint-step calibration wizard on the White Balance tab.

import { bindWizard, renderCalibHow } from './panel.js';

export { applyCalibShift, cameraDials, restoreAfterCalibration } from './camera.js';
export {
  applyCalibProfile, armStep, captureCalibrationSample, evaluateCalibration, renderCalibHow, resetWizard,
} from './panel.js';
export { calib, calibCaptureArmed, calibShiftFor } from './state.js';

export function setupWizard() {
  bindWizard();
  renderCalibHow();
}
