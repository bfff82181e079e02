'use strict';

import { recorded } from './recorder.js';

export const setupIntake = recorded('setupIntake');
