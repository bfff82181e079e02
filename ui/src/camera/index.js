'use strict';

// The camera bar and live view. Until they land the page behaves as on a system
// without camera support: nothing is connected and no live view plays.

export const cam = { connected: false, busy: false, model: '', lastShot: null };
export const live = { on: false };

export function setupCamera() {}
export function initCamera() {}
export function placeExposureBar() {}
export function showGuideLive() {}
export function drawLiveBox() {}
export function equaliseLiveFrame() {}
