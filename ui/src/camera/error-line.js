'use strict';

import { byId, setShown } from '../dom.js';
import { NO_KELVIN_TAG } from '../wb/profile.js';

// The tag is for the page's own decisions, never for the operator's eyes.
export function camError(message) {
  const line = byId('camError');
  const text = message ? String(message).replace(NO_KELVIN_TAG, '') : '';
  line.textContent = text;
  setShown(line, Boolean(text));
}
