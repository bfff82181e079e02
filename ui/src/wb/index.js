'use strict';

export const wbSampler = null;

export function setupWbTab() {}
export function applyCameraUI() {}
export function applyWbTargetUI() {}
export function renderWbPrimary() {}
export function startPick() {}
export function armConfirm() {}
