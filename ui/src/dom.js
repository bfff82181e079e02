'use strict';

export function byId(id) {
  return document.getElementById(id);
}

export function isShown(el) {
  return Boolean(el) && !el.classList.contains('hidden');
}

export function setShown(el, shown) {
  el.classList.toggle('hidden', !shown);
}

export function isUsable(el) {
  return isShown(el) && !el.disabled;
}
