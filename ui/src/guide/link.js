'use strict';

import { setWbBase } from '../shoot/index.js';

// What the guided run uses of the camera bar and of shooting.

export {
  applyBrightLive, cam, drawLiveBox, guideLiveWanted, lastExposureOpts, live, refreshExposure, renderExposureOptions,
  setLiveView, showGuideLive,
} from '../camera/index.js';
export {
  applyWbSetting, beep, captureFrame, composeOntoBase, currentRec, establishStartingPoint, setBaselineNote,
  setCurrentRec, shotWbProblem, wbBase,
} from '../shoot/index.js';

// The source moves to what the camera now carries; setting it stores it.
export function setBase(kelvin, gm) {
  setWbBase({ kelvin, gm, at: new Date().toISOString() });
}
