'use strict';

export { applyCameraUI, armConfirm, handleWBSample, renderWbPrimary, startPick, setupWbTab, wbSampler } from './tab.js';
export { applyWbTargetUI } from './target-ui.js';
export { flagWbWarn } from './render.js';
