'use strict';

import { recorded } from './recorder.js';

export const expSampler = { refit: recorded('refitExpSampler') };

export const setupExpTab = recorded('setupExpTab');
export const applyTargetUI = recorded('applyTargetUI');
