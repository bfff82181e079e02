'use strict';

export { applyTargetUI, expSampler, flagExpWarn, renderExposure, setupExpTab } from './tab.js';
export { expTarget, targetLabel, targetLinear, targetNote, targetNoun } from './target.js';
