'use strict';

import { byId } from '../dom.js';
import { readSetting, writeSetting } from '../storage.js';

const BEEPS_KEY = 'ks-beeps';
const PEAK = 0.3;
const SILENT = 0.0001;
const ATTACK_S = 0.01;
const TAIL_S = 0.02;

// Made on first use, which is always inside a click, so the engine lets it play.
let audio = null;

// Generated, never loaded; a machine without an audio device simply stays quiet.
export function beep(frequency, lengthMs) {
  if (readSetting(BEEPS_KEY) === '0') return;
  try {
    audio ??= new AudioContext();
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    const t = audio.currentTime;
    const end = t + lengthMs / 1000;
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.type = 'sine';
    osc.frequency.value = frequency;
    gain.gain.setValueAtTime(SILENT, t);
    gain.gain.exponentialRampToValueAtTime(PEAK, t + ATTACK_S);
    gain.gain.exponentialRampToValueAtTime(SILENT, end);
    osc.connect(gain);
    gain.connect(audio.destination);
    osc.start(t);
    osc.stop(end + TAIL_S);
  } catch {
    // No audio is not an error.
  }
}

export function bindBeepSetting() {
  const box = byId('gBeeps');
  box.checked = readSetting(BEEPS_KEY) !== '0';
  box.addEventListener('change', () => writeSetting(BEEPS_KEY, box.checked ? '1' : '0'));
}
