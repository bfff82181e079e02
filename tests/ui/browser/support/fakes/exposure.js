'use strict';

import { recorded } from './recorder.js';

export const expSampler = { refit: recorded('refitExpSampler') };

export const setupExpTab = recorded('setupExpTab', () => {
  document.getElementById('tab-exp').insertAdjacentHTML('beforeend', '<input id="fileInput" type="file" accept="image/*" hidden>');
});
export const applyTargetUI = recorded('applyTargetUI');
