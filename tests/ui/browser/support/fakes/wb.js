'use strict';

import { recorded } from './recorder.js';

export const wbSampler = { refit: recorded('refitWbSampler') };

export const setupWbTab = recorded('setupWbTab');
export const applyCameraUI = recorded('applyCameraUI');
export const applyWbTargetUI = recorded('applyWbTargetUI');
export const renderWbPrimary = recorded('renderWbPrimary');
export const startPick = recorded('startPick');
export const armConfirm = recorded('armConfirm');
