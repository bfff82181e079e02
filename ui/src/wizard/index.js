'use strict';

// The tint-step calibration wizard.

export function setupWizard() {}
export function renderCalibHow() {}
