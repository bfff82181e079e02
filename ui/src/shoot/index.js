'use strict';

// Shooting and applying white balance. Without a camera there is no base setting
// and nothing to apply.

export function setupShooting() {}
export function renderAppliedNote() {}
export function dropStaleBase() {}
export function updateApplyRow() {}
