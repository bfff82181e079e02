'use strict';

export { applyCameraUI, armConfirm, handleWBSample, renderWbPrimary, startPick, setupWbTab, wbSampler } from './tab.js';
export { applyWbTargetUI } from './target-ui.js';
export { dropShownReading, flagWbWarn } from './render.js';
