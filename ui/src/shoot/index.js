'use strict';

// Shooting, the shot check, and applying white balance to the camera.

import { byId } from '../dom.js';
import { bindApply } from './apply.js';
import { bindBeepSetting } from './beep.js';
import { shootAndSample } from './manual.js';

export {
  composeOntoBase, currentRec, dropStaleBase, renderAppliedNote, saveBase, setBaselineNote, setCurrentRec, setWbBase,
  wbBase,
} from './base.js';
export { applyWbSetting, updateApplyRow } from './apply.js';
export { beep } from './beep.js';
export { captureFrame } from './capture.js';
export { shotWbProblem } from './shot-check.js';
export { establishStartingPoint } from './starting-point.js';

export function setupShooting() {
  bindBeepSetting();
  bindApply();
  byId('camShoot').addEventListener('click', shootAndSample);
}
