'use strict';

import { byId, setShown } from '../dom.js';
import { syncGuideOptions } from '../guide/index.js';
import { recordExposure } from '../log/index.js';
import { refitCanvases } from '../refit.js';
import { bindFileChooser, createImageSampler, KEPT_CAMERA_FRAME, zoomIds } from '../sampler/sampler.js';
import { roundHalfUp, signed } from '../format.js';
import { KS } from '../science.js';
import {
  chooseExpTarget,
  expTarget,
  isReflectance,
  setReflectance,
  targetLabel,
  targetLevel,
  targetLinear,
  targetNote,
} from './target.js';

// The Exposure tab: meters a sampled patch against the chosen target. Neutrality
// is not judged here: skin or a coloured backdrop is not neutral by nature.

const CLIPPED_BRIGHT =
  'Clipped against a bright target — no reading is possible. Reduce flash by ⅓–1 stop and re-shoot.';

export let expSampler = null;
let lastExpSample = null;

export function flagExpWarn(text) {
  const line = byId('expWarn');
  line.textContent = text || '';
  setShown(line, Boolean(text));
}

function warningFor(sample, exp) {
  if (exp.unreliable && sample.clipped) return CLIPPED_BRIGHT;
  const quality = KS.exposureQuality(sample.r, sample.g, sample.b);
  return quality.ok ? '' : `${quality.warnings.join(' ')} ${quality.message}`;
}

export function renderExposure(sample) {
  lastExpSample = sample;
  const { r, g, b } = sample;
  byId('expSwatch').style.background = `rgb(${roundHalfUp(r)}, ${roundHalfUp(g)}, ${roundHalfUp(b)})`;
  const exp = KS.analyzeExposure(r, g, b, targetLinear());
  byId('expLuma').textContent = `${exp.luma255} / 255`;
  byId('expText').textContent = exp.text;
  byId('expEv').textContent = exp.stops === null ? '—' : `${signed(exp.stops, 1)} EV`;
  byId('expDetail').textContent = `Sampled ${exp.luma255}/255 · target ≈ ${targetLevel()}/255 (${targetLabel()})`;
  flagExpWarn(warningFor(sample, exp));
  return exp;
}

// A shown sample is re-read against the new target, not logged again.
export function applyTargetUI() {
  byId('expTarget').value = expTarget.key;
  setShown(byId('expReflectWrap'), expTarget.key === 'custom');
  const field = byId('expReflect');
  // Rewritten only when it says something else, so typing "50." keeps its dot.
  if (Number(field.value) !== expTarget.reflectance) field.value = String(expTarget.reflectance);
  const note = targetNote();
  byId('expTargetNote').textContent = note;
  setShown(byId('expTargetNote'), Boolean(note));
  if (lastExpSample) renderExposure(lastExpSample);
  syncGuideOptions();
}

function onSample(sample) {
  recordExposure(sample, renderExposure(sample));
  refitCanvases();
}

function createSampler() {
  expSampler = createImageSampler({
    canvas: byId('expCanvas'),
    wrap: byId('canvasWrap'),
    onSample,
    onLoad: () => {
      setShown(byId('dropzone'), false);
      flagExpWarn('');
    },
    onReset: () => {
      setShown(byId('dropzone'), true);
      lastExpSample = null;
    },
    onKeep: () => flagExpWarn(KEPT_CAMERA_FRAME),
    onSelection: (kept) => setShown(byId('expClearArea'), kept),
    keepSelection: true,
    storeKey: 'ks-exp-selection',
    zoom: zoomIds('exp'),
  });
}

export function setupExpTab() {
  createSampler();
  byId('expTarget').addEventListener('change', (event) => {
    chooseExpTarget(event.target.value);
    applyTargetUI();
  });
  byId('expReflect').addEventListener('input', (event) => {
    const text = event.target.value.trim();
    const value = text === '' ? Number.NaN : Number(text);
    if (!isReflectance(value)) return;
    setReflectance(value);
    applyTargetUI();
  });
  byId('expClearArea').addEventListener('click', () => expSampler.clearSelection());
  byId('fileBtn').addEventListener('click', () => byId('fileInput').click());
  // Straight to this tab's frame, without the intake's cooldown.
  bindFileChooser(byId('fileInput'), expSampler, flagExpWarn);

}
