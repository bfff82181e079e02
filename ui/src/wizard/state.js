'use strict';

import { byId } from '../dom.js';

// The wizard's frames and runs live for the page's life only.
export const calib = {
  step: 'idle',
  baseline: null,
  shifted: null,
  runs: [],
  restore: null,
};

export function calibCaptureArmed() {
  return calib.step === 'baseline' || calib.step === 'shifted';
}

// Green is positive, as the body reads it.
export function calibShiftFor(step) {
  if (step !== 'shifted') return 0;
  const units = Number.parseFloat(byId('wbCalUnits').value);
  if (!Number.isFinite(units)) return 0;
  return byId('wbCalDir').value === 'M' ? -units : units;
}
