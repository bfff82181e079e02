'use strict';

export const wbSampler = null;

export function setupWbTab() {}
export function applyCameraUI() {}
export function applyWbTargetUI() {}
export function renderWbPrimary() {}
export function startPick() {}
export function armConfirm() {}

export const NO_KELVIN_TAG = '[no-kelvin] ';
export function setWbCamModel() {}
export function defaultTargetToCameraIfUnchosen() {}
