'use strict';

// The page's view of the tethered body, read and updated by shooting and the
// guided run as well.
export const cam = {
  connected: false,
  busy: false,
  model: '',
  lastShot: null,
};

export const live = {
  on: false,
  wanted: false,
  timer: null,
  url: null,
  holding: false,
  brightened: false,
};
