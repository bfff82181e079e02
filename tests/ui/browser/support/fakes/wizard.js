'use strict';

import { recorded } from './recorder.js';

export const setupWizard = recorded('setupWizard');
