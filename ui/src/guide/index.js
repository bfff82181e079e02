'use strict';

import { byId } from '../dom.js';
import { bindAreaCallbacks, clearArea, onGuideSelect, renderClearArea, renderHold, renderRetake, toggleHold } from './area.js';
import { bindGuideOptions, renderMode } from './options.js';
import { retakeWithCountdown } from './photos.js';
import { primaryAction, renderGuideReady, startReadyPoll } from './ready.js';
import { runGuide, stopGuide } from './run.js';
import { createGuideViewer } from './viewer.js';
import { settleWaiter, watchWaiter } from './wait.js';

// The Guided setup tab: one run from "camera on the tripod" to "ready to shoot".

export { G, guideDelay, guideLever, guideMode, flashStepSetting, holdArea } from './state.js';
export { gSampler } from './viewer.js';
export { renderGuideReady, guideReady } from './ready.js';
export { runGuide, finishGuide, stopGuide } from './run.js';
export { renderMode, syncGuideOptions, nudgeDelay } from './options.js';
export { fmtWbState, refreshCamNow, exposureSummary } from './strip.js';

function pressPrimary() {
  if (!settleWaiter('primary', 'primary')) primaryAction.run?.();
}

function bindButtons() {
  byId('gPrimary').addEventListener('click', pressPrimary);
  byId('gSecondary').addEventListener('click', () => settleWaiter('primary', 'secondary'));
  byId('gStop').addEventListener('click', stopGuide);
  byId('gRetake').addEventListener('click', () => settleWaiter('retake'));
  byId('gHold').addEventListener('click', toggleHold);
  byId('gClearArea').addEventListener('click', clearArea);
}

export function setupGuide() {
  createGuideViewer(onGuideSelect);
  bindAreaCallbacks({ takePhoto: retakeWithCountdown, renderGuideReady });
  watchWaiter(() => {
    renderRetake();
    renderClearArea();
  });
  bindButtons();
  bindGuideOptions(renderGuideReady);
  renderMode();
  renderHold();
  renderClearArea();
  startReadyPoll(runGuide);
}
