'use strict';

import { recorded } from './recorder.js';

export const setupShooting = recorded('setupShooting');
export const renderAppliedNote = recorded('renderAppliedNote');
