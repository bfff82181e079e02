'use strict';

// The shipped page with handles for the tests: its photo frames, so a test can
// wait for a load it started, and the white-balance base, which Apply to camera
// would set between retests.
import { expSampler } from '../../../../ui/src/exposure/index.js';
import { gSampler } from '../../../../ui/src/guide/index.js';
import { setWbBase } from '../../../../ui/src/shoot/index.js';
import { wbSampler } from '../../../../ui/src/wb/index.js';
import '../../../../ui/src/main.js';

window.__samplers = { wb: () => wbSampler, exp: () => expSampler, guide: () => gSampler };
window.__setWbBase = setWbBase;
