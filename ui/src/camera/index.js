'use strict';

// The camera bar, its connection, the exposure selects and live view.

import { byId } from '../dom.js';
import { G } from '../guide/index.js';
import { readSetting, writeSetting } from '../storage.js';
import { bindConnection } from './connection.js';
import { bindExposureControls } from './exposure-bar.js';
import {
  applyBrightLive, guideLiveWanted, renderGuideLiveToggle, renderLiveButton, retireShownFrames, setLiveView,
  showGuideLive,
} from './live-view.js';
import { cam, live } from './state.js';

export { bodyName, cam, live } from './state.js';
export { camError } from './error-line.js';
export { applyCameraState, autoConnect, initCamera } from './connection.js';
export { lastExposureOpts, placeExposureBar, refreshExposure, renderExposureOptions } from './exposure-bar.js';
export { drawLiveBox } from './live-box.js';
export { equaliseLiveFrame } from './live-tone.js';
export {
  applyBrightLive, brightLiveWanted, guideLiveWanted, pullLiveFrame, releaseLiveFrame, renderGuideLiveToggle,
  renderLiveButton, setLiveStatus, setLiveView, showGuideLive,
} from './live-view.js';

async function toggleLiveButton() {
  const wasOn = live.on;
  await setLiveView(!wasOn, false);
  live.wanted = !wasOn && live.on;
  renderLiveButton();
}

async function toggleGuideLive() {
  const wanted = !guideLiveWanted();
  writeSetting('ks-guide-live', wanted ? '1' : '0');
  renderGuideLiveToggle();
  if (!wanted && live.on) await setLiveView(false, true);
  else if (wanted && !live.on && cam.connected && G.phase !== 'running') await setLiveView(true, true);
  live.wanted = live.on;
  showGuideLive();
  renderLiveButton();
}

function bindBrightLive() {
  const box = byId('gBrightLive');
  box.checked = readSetting('ks-bright-live') !== '0';
  box.addEventListener('change', () => {
    writeSetting('ks-bright-live', box.checked ? '1' : '0');
    applyBrightLive();
  });
}

export function setupCamera() {
  const img = byId('gLiveImg');
  img.addEventListener('load', retireShownFrames);
  img.addEventListener('error', retireShownFrames);
  byId('camLive').addEventListener('click', toggleLiveButton);
  byId('gLiveToggle').addEventListener('click', toggleGuideLive);
  bindBrightLive();
  bindExposureControls();
  bindConnection();
  renderGuideLiveToggle();
}
