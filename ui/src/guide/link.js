'use strict';

import { setWbBase } from '../shoot/index.js';

// What the guided run uses of the camera bar and of shooting.

export {
  applyBrightLive, cam, drawLiveBox, guideLiveWanted, lastExposureOpts, live, refreshExposure, renderExposureOptions,
  setLiveView, showGuideLive,
} from '../camera/index.js';
// The White Balance tab's recommendation is not among them: it stays what that
// tab shows, so Enter there never writes a figure the guided run left behind.
export {
  applyWbSetting, beep, captureFrame, composeOntoBase, establishStartingPoint, setBaselineNote, shotWbProblem, wbBase,
} from '../shoot/index.js';

// The source moves to what the camera now carries; setting it stores it.
export function setBase(kelvin, gm) {
  setWbBase({ kelvin, gm, at: new Date().toISOString() });
}
