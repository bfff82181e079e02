'use strict';

// The colour science and the loop decisions stay classic scripts that the unit
// tests load on their own; the bundle takes them in here, and every module
// reaches them through here rather than through the globals they also set.
import KS from '../color.js';
import KSW from '../workflow.js';

export { KS, KSW };
