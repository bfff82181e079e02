'use strict';

import { fake, recorded } from './recorder.js';

export const G = {
  get phase() {
    return fake.phase;
  },
};
export const gSampler = { refit: recorded('refitGuideSampler') };

export const setupGuide = recorded('setupGuide');
export const syncGuideOptions = recorded('syncGuideOptions');
export const renderGuideReady = recorded('renderGuideReady');
export const stopGuide = recorded('stopGuide');
