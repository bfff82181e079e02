'use strict';

// Runs in the page before its scripts, so it is self-contained: a silent
// AudioContext that keeps every tone instead of playing it, as its frequency when
// it starts (window.__tones) and as [frequency, length in ms] once it is stopped
// (window.__beeps; the page adds a 20 ms release to each tone).
function fakeAudio() {
  window.__tones = [];
  window.__beeps = [];
  window.AudioContext = class {
    constructor() {
      this.state = 'running';
      this.currentTime = 0;
      this.destination = {};
    }
    resume() {
      return Promise.resolve();
    }
    createGain() {
      return { gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect() {} };
    }
    createOscillator() {
      const osc = {
        type: '',
        frequency: { value: 0 },
        connect() {},
        start(t) {
          osc.at = t;
          window.__tones.push(osc.frequency.value);
        },
        stop(t) {
          window.__beeps.push([osc.frequency.value, Math.round((t - osc.at - 0.02) * 1000)]);
        },
      };
      return osc;
    }
  };
}

module.exports = { fakeAudio };
