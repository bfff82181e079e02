'use strict';

import { byId } from '../dom.js';
import { flagExpWarn, expSampler } from '../exposure/index.js';
import { gSampler } from '../guide/index.js';
import { activeTab } from '../tabs.js';
import { flagWbWarn, wbSampler } from '../wb/index.js';

// Pictures dropped on the window, pasted, or taken by the camera go to the
// sampler of the active tab and to no other: frames shot while exposure is still
// wrong are the worst input for a white-balance reading.

// A paste can arrive twice.
const COOLDOWN_MS = 600;
const TYPING = 'input, textarea, select';
let lastLoad = -Infinity;
let dragDepth = 0;

export function cooldownOk() {
  const now = performance.now();
  if (now - lastLoad < COOLDOWN_MS) return false;
  lastLoad = now;
  return true;
}

// tab: where the picture goes, the active tab unless the caller fixed it earlier
// (a camera shot belongs to the tab it was taken for). The cooldown is for a
// paste that arrives twice; a photo the camera took is never dropped by it.
export function routeImageFile(file, origin, tab = activeTab()) {
  if (origin !== 'camera' && !cooldownOk()) return undefined;
  if (tab === 'wb') return wbSampler.loadFile(file, flagWbWarn, origin);
  if (tab === 'exp') return expSampler.loadFile(file, flagExpWarn, origin);
  return gSampler?.loadFile(file, null, origin);
}

function isImageFileItem(item) {
  return item.kind === 'file' && item.type.startsWith('image/');
}

function droppedFile(transfer) {
  if (!transfer) return null;
  if (transfer.files.length) return transfer.files[0];
  return [...transfer.items].find(isImageFileItem)?.getAsFile() ?? null;
}

function setDragActive(active) {
  document.body.classList.toggle('drag-active', active);
}

// Crossing child elements fires leave-enter pairs; only the count reaching 0
// means the pointer left the window.
function bindDrops() {
  window.addEventListener('dragenter', (event) => {
    event.preventDefault();
    dragDepth += 1;
    setDragActive(true);
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('dragleave', (event) => {
    event.preventDefault();
    dragDepth = Math.max(0, dragDepth - 1);
    if (dragDepth === 0) setDragActive(false);
  });
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    setDragActive(false);
    const file = droppedFile(event.dataTransfer);
    if (file) routeImageFile(file);
  });
}

function pastedImage(clipboard) {
  for (const item of clipboard?.items ?? []) {
    if (!item.type.startsWith('image/')) continue;
    const file = item.getAsFile();
    if (file) return file;
  }
  return null;
}

// A page without another editable target gets real paste events only while an
// editable element holds the focus; the catcher is that element.
function focusCatcher() {
  if (document.activeElement?.matches(TYPING)) return;
  byId('pasteCatcher').focus({ preventScroll: true });
}

function bindPaste() {
  const catcher = byId('pasteCatcher');
  document.addEventListener('paste', (event) => {
    catcher.replaceChildren();
    const file = pastedImage(event.clipboardData);
    if (!file) return;
    event.preventDefault();
    routeImageFile(file);
  });
  window.addEventListener('focus', focusCatcher);
  document.addEventListener('mouseup', (event) => {
    if (event.target instanceof Element && event.target.closest(TYPING)) return;
    setTimeout(focusCatcher, 0);
  });
  // Focusing needs the page's style; taken now, it would be worked out once for
  // the page as it stands and again for everything start-up still changes.
  requestAnimationFrame(focusCatcher);
}

export function setupIntake() {
  bindDrops();
  bindPaste();
}
