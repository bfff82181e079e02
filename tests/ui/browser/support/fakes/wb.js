'use strict';

import { recorded } from './recorder.js';

export const wbSampler = { refit: recorded('refitWbSampler') };

// The file chooser and the apply row belong to the tab's own markup.
export const setupWbTab = recorded('setupWbTab', () => {
  document.getElementById('tab-wb').insertAdjacentHTML('beforeend', `
    <input id="wbFile" type="file" accept="image/*" hidden>
    <div id="wbApplyRow" class="hidden"><button id="wbApply">↗ Apply to camera</button></div>`);
});
export const applyCameraUI = recorded('applyCameraUI');
export const applyWbTargetUI = recorded('applyWbTargetUI');
export const renderWbPrimary = recorded('renderWbPrimary');
export const startPick = recorded('startPick');
export const armConfirm = recorded('armConfirm');
