'use strict';

import { fake, recorded } from './recorder.js';

export const cam = { connected: false, busy: false, model: '', lastShot: null };
export const live = {
  get on() {
    return fake.liveOn;
  },
};

export const setupCamera = recorded('setupCamera');
export const initCamera = recorded('initCamera');
export const placeExposureBar = recorded('placeExposureBar');
export const showGuideLive = recorded('showGuideLive');
export const drawLiveBox = recorded('drawLiveBox');
export const equaliseLiveFrame = recorded('equaliseLiveFrame');
