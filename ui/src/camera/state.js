'use strict';

// What the status line shows for a body whose reply named no model.
export const UNNAMED_STATUS = 'Camera connected';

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

// The body as a sentence names it: the status line's placeholder is not a name.
export function bodyName() {
  return cam.model && cam.model !== UNNAMED_STATUS ? cam.model : 'camera';
}
