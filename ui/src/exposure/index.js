'use strict';

export const expSampler = null;

export function setupExpTab() {}
export function applyTargetUI() {}
