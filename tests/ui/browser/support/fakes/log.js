'use strict';

import { recorded } from './recorder.js';

export const setupSessionLog = recorded('setupSessionLog');
