'use strict';

import { byId, setShown } from '../dom.js';
import { applyBrightLive } from './link.js';
import {
  G, flashStepSetting, guideLever, guideMode, setGuideMode, storeFlashStep, storeLever,
} from './state.js';

// The lighting switch and the options mirrored from the other tabs: each
// setting has one source, and the Guided controls only show and set it.

const MODE_HINTS = {
  flash:
    "You adjust the flash power — the app tells you by how much. If your flash can't land exactly, it can finish with a small ISO change when you say so.",
  ambient: 'No flash: the app adjusts ISO (or aperture) itself to expose the card.',
};
const MODE_NAMES = { flash: '⚡ Flash', ambient: '☀ Ambient' };
const QUICK_TEXT = { grey18: '18% grey card (most accurate)', skin: 'Skin tone — choose a card for guided setup' };
const DELAY_MAX = 30;

export function renderMode() {
  const mode = guideMode();
  const running = G.phase === 'running';
  for (const button of byId('gMode').querySelectorAll('[data-mode]')) {
    const on = button.dataset.mode === mode;
    button.classList.toggle('active', on);
    button.setAttribute('aria-checked', String(on));
    button.disabled = running;
  }
  byId('gModeHint').textContent = MODE_HINTS[mode];
  setShown(byId('gLeverWrap'), mode === 'ambient');
  setShown(byId('gFlashStepWrap'), mode === 'flash');
  byId('gStepper').querySelector('[data-step="exposure"] .step-label').textContent = `Exposure · ${MODE_NAMES[mode]}`;
}

function copyOptions(from, to, textOf = (option) => option.textContent, keep = () => true) {
  to.replaceChildren(
    ...[...from.options].filter(keep).map((option) => {
      const copy = document.createElement('option');
      copy.value = option.value;
      copy.textContent = textOf(option);
      copy.hidden = option.hidden;
      return copy;
    }),
  );
  to.value = from.value;
}

export function syncGuideOptions() {
  const expTarget = byId('expTarget');
  copyOptions(expTarget, byId('gExpTarget'));
  copyOptions(byId('wbTarget'), byId('gWbTarget'));
  copyOptions(
    expTarget,
    byId('gTargetQuick'),
    (option) => QUICK_TEXT[option.value] ?? option.textContent,
    (option) => option.value !== 'skin' || expTarget.value === 'skin',
  );
  byId('gDelayVal').textContent = byId('camDelay').value;
}

export function nudgeDelay(seconds) {
  const field = byId('camDelay');
  const current = Number.parseInt(field.value, 10);
  const next = (Number.isNaN(current) ? 0 : current) + seconds;
  field.value = String(Math.min(DELAY_MAX, Math.max(0, next)));
  field.dispatchEvent(new Event('change'));
  syncGuideOptions();
}

function mirror(id, sourceId, rerender) {
  byId(id).addEventListener('change', () => {
    const source = byId(sourceId);
    source.value = byId(id).value;
    source.dispatchEvent(new Event('change'));
    syncGuideOptions();
    rerender();
  });
}

function bindModeSwitch(rerender) {
  for (const button of byId('gMode').querySelectorAll('[data-mode]')) {
    button.addEventListener('click', () => {
      if (G.phase === 'running') return;
      setGuideMode(button.dataset.mode);
      renderMode();
      rerender();
      applyBrightLive();
    });
  }
}

// A press outside the open Settings panel closes it.
function bindOptionsPanel() {
  const panel = byId('gOptions');
  document.addEventListener('pointerdown', (event) => {
    if (panel.open && !panel.contains(event.target)) panel.open = false;
  });
}

export function bindGuideOptions(rerender) {
  mirror('gExpTarget', 'expTarget', rerender);
  mirror('gWbTarget', 'wbTarget', rerender);
  mirror('gTargetQuick', 'expTarget', rerender);
  byId('gDelayDown').addEventListener('click', () => nudgeDelay(-1));
  byId('gDelayUp').addEventListener('click', () => nudgeDelay(1));
  byId('camDelay').addEventListener('change', syncGuideOptions);
  const lever = byId('gLever');
  lever.value = guideLever();
  lever.addEventListener('change', () => storeLever(lever.value));
  const flashStep = byId('gFlashStep');
  flashStep.value = flashStepSetting();
  flashStep.addEventListener('change', () => storeFlashStep(flashStep.value));
  bindModeSwitch(rerender);
  bindOptionsPanel();
}
