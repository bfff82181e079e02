'use strict';

import { placeExposureBar, showGuideLive } from './camera/index.js';
import { renderGuideReady } from './guide/index.js';
import { renderWbPrimary } from './wb/index.js';
import { refitCanvases } from './refit.js';

function tabButtons() {
  return document.querySelectorAll('.tab[data-tab]');
}

export function activeTab() {
  return document.querySelector('.tab.active[data-tab]')?.dataset.tab;
}

export function setTab(name) {
  for (const button of tabButtons()) {
    button.classList.toggle('active', button.dataset.tab === name);
    button.setAttribute('aria-selected', String(button.dataset.tab === name));
  }
  for (const panel of document.querySelectorAll('.panel')) {
    panel.classList.toggle('active', panel.id === `tab-${name}`);
  }
  document.body.dataset.tab = name;
  placeExposureBar();
  renderWbPrimary();
  showGuideLive();
  if (name === 'guide') renderGuideReady();
  refitCanvases();
}

export function bindTabs() {
  for (const button of tabButtons()) {
    button.addEventListener('click', () => setTab(button.dataset.tab));
  }
}
