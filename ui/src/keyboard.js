'use strict';

import { aboutOpen, showAbout } from './about.js';
import { byId, isShown, isUsable } from './dom.js';
import { G, stopGuide } from './guide/index.js';
import { activeTab } from './tabs.js';

const TYPING_TAGS = new Set(['INPUT', 'SELECT', 'TEXTAREA']);
let spaceHandled = false;

// The paste catcher holds the focus permanently, so keys typed "into" it are
// still the operator's commands.
function isTyping(target) {
  if (!(target instanceof Element)) return false;
  if (TYPING_TAGS.has(target.tagName)) return true;
  return target.isContentEditable && target.id !== 'pasteCatcher';
}

export function guideButtonFor(key) {
  const carries = (el) => isUsable(el) && el.dataset.key === key;
  const found = ['gPrimary', 'gSecondary'].map(byId).find(carries);
  if (found) return found;
  const retake = byId('gRetake');
  return key === 'shoot' && isUsable(retake) ? retake : null;
}

// Blurring first keeps the key from also clicking whatever button had the focus.
function blurFocusedButton() {
  const focused = document.activeElement;
  if (focused instanceof HTMLButtonElement) focused.blur();
}

function wbApplyReady() {
  return isShown(byId('wbApplyRow')) && isUsable(byId('wbApply'));
}

function onEscape(event) {
  const options = byId('gOptions');
  if (options?.open) {
    options.open = false;
    return;
  }
  if (G.phase === 'running') {
    event.preventDefault();
    stopGuide();
  }
}

function onSpace(event) {
  event.preventDefault();
  if (event.repeat) return;
  blurFocusedButton();
  spaceHandled = true;
  if (activeTab() === 'guide') {
    guideButtonFor('shoot')?.click();
    return;
  }
  const shoot = byId('camShoot');
  if (isShown(byId('cameraBar')) && !shoot.disabled) shoot.click();
}

function onEnter(event) {
  event.preventDefault();
  if (event.repeat) return;
  blurFocusedButton();
  if (activeTab() === 'guide') guideButtonFor('accept')?.click();
  else if (activeTab() === 'wb' && wbApplyReady()) byId('wbApply').click();
}

function onApplyLetter(event) {
  if (activeTab() !== 'wb' || !wbApplyReady()) return;
  event.preventDefault();
  byId('wbApply').click();
}

// Closing hands the focus back to the About button: Space's release must not press it.
function onAboutKey(event) {
  if (event.key !== 'Escape' && event.key !== ' ') return;
  event.preventDefault();
  if (event.key === ' ') spaceHandled = true;
  showAbout(false);
}

const PLAIN_KEYS = {
  Escape: onEscape,
  ' ': onSpace,
  Enter: onEnter,
  a: onApplyLetter,
  A: onApplyLetter,
};

function onKeyDown(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  if (isTyping(event.target)) return;
  if (aboutOpen()) {
    onAboutKey(event);
    return;
  }
  if (Object.hasOwn(PLAIN_KEYS, event.key)) PLAIN_KEYS[event.key](event);
}

function onKeyUp(event) {
  if (event.key !== ' ' || !spaceHandled) return;
  event.preventDefault();
  spaceHandled = false;
}

export function bindKeyboard() {
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', onKeyUp);
}
