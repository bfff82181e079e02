'use strict';

import { byId, setShown } from '../dom.js';
import { counted } from '../format.js';
import { refitCanvases } from '../refit.js';

// The guided card: stepper, title, instruction, buttons with their keys,
// checklist, history and summary. Texts from outside are escaped before they
// go into markup.

const STEPS = ['ready', 'exposure', 'wb', 'done'];
const SHOOT_LABEL = [/Retest$/, /Retake photo/, /^▶ Start/, /Run again/];
const ACCEPT_LABEL = ['Apply', 'Use this', 'continue', 'Continue', 'Same spot', 'Connect camera'];
const CHECK_MARK = { ok: '✓', bad: '✗', wait: '…' };

export function esc(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

export function guideKey(label) {
  if (SHOOT_LABEL.some((pattern) => pattern.test(label))) return 'shoot';
  if (ACCEPT_LABEL.some((word) => label.includes(word))) return 'accept';
  return null;
}

function keyName(key) {
  return key === 'shoot' ? 'Space' : window.KSPlatform?.enter ?? 'Enter';
}

function setButton(button, label, disabled) {
  const key = disabled ? null : guideKey(label);
  button.innerHTML = key ? `${esc(label)} <kbd>${esc(keyName(key))}</kbd>` : esc(label);
  if (key) button.dataset.key = key;
  else delete button.dataset.key;
  button.disabled = disabled;
  setShown(button, true);
}

function hideButton(button) {
  setShown(button, false);
  delete button.dataset.key;
}

function renderChecks(checks) {
  const list = byId('gChecks');
  list.replaceChildren(
    ...checks.map((check) => {
      const kind = check.wait ? 'wait' : check.ok ? 'ok' : 'bad';
      const item = document.createElement('li');
      item.className = kind;
      item.textContent = `${CHECK_MARK[kind]} ${check.text}`;
      return item;
    }),
  );
}

// A field that is not given is left as it is.
export function guideShow(fields) {
  const has = (name) => Object.hasOwn(fields, name);
  if (has('title')) byId('gTitle').textContent = fields.title;
  if (has('text')) byId('gInstruction').innerHTML = fields.text;
  if (has('primary')) {
    if (fields.primary) setButton(byId('gPrimary'), fields.primary.label, Boolean(fields.primary.disabled));
    else hideButton(byId('gPrimary'));
  }
  if (has('secondary')) {
    if (fields.secondary) setButton(byId('gSecondary'), fields.secondary.label, false);
    else hideButton(byId('gSecondary'));
  }
  if (has('stop')) setShown(byId('gStop'), Boolean(fields.stop));
  if (has('checks')) renderChecks(fields.checks);
  refitCanvases();
}

export function setStep(step, failed = false) {
  const idx = STEPS.indexOf(step);
  const finished = step === 'done' && !failed;
  for (const item of byId('gStepper').querySelectorAll('li[data-step]')) {
    const i = STEPS.indexOf(item.dataset.step);
    item.classList.toggle('done', i < idx || (finished && i === idx));
    item.classList.toggle('active', i === idx && !finished && !failed);
    item.classList.toggle('failed', i === idx && failed);
  }
  byId('gStepLabel').textContent = step === 'done' ? 'Finished' : `Step ${idx + 1} of 3`;
}

// kind: ok, warn, act, fail or none.
export function round(text, kind = 'none') {
  const list = byId('gRounds');
  const item = document.createElement('li');
  item.className = kind;
  item.textContent = text;
  list.append(item);
  const latest = byId('gLogLatest');
  latest.className = `history-latest ${kind}`;
  latest.textContent = text;
  byId('gLogCount').textContent = `${counted(list.children.length, 'step')} · details`;
  const log = byId('gLog');
  setShown(log, true);
  if (log.open) item.scrollIntoView({ block: 'nearest' });
}

export function clearRounds() {
  byId('gRounds').replaceChildren();
  byId('gLogLatest').textContent = '';
  byId('gLogCount').textContent = '';
  const log = byId('gLog');
  log.open = false;
  setShown(log, false);
}

export function showSummary(kind, title, rows) {
  const box = byId('gSummary');
  const list = rows.map(([name, value]) => `<dt>${esc(name)}</dt><dd>${esc(value)}</dd>`).join('');
  box.innerHTML = `<h4>${esc(title)}</h4><dl>${list}</dl>`;
  box.className = `summary ${kind}`;
  refitCanvases();
}

export function hideSummary() {
  const box = byId('gSummary');
  box.className = 'summary hidden';
  box.replaceChildren();
}
