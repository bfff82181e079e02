'use strict';

// The tint-step calibration wizard. Until it lands it never waits for a frame.

export function setupWizard() {}
export function calibCaptureArmed() {
  return false;
}
export function captureCalibrationSample() {}
export function resetWizard() {}
export function renderCalibHow() {}
export async function applyCalibShift() {}
