'use strict';

export function setupIntake() {}
