'use strict';

// The colour science and the loop decisions load as classic scripts before this
// bundle; every module reaches them through here rather than through the globals.
export const KS = globalThis.KS;
export const KSW = globalThis.KSW;
