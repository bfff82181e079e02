'use strict';
// Command traffic run inside the page, for the bridge's end-to-end test and its
// soak: many calls at once, each of which must be answered exactly once.

// Starts `script` in the page as the body of an async function of `args`, and
// waits for its result. A long run is polled for, not awaited in one WebDriver
// call, which the driver's client would give up on.
const runInPage = async (session, script, args) => {
  await session.execute(`window.__traffic = null;
    (async (...args) => { ${script} })(...arguments).then((result) => { window.__traffic = result; });`, args);
  return session.waitFor('return window.__traffic', 3_600_000);
};

// `calls` platform_info calls, `inFlight` at a time. Answers how many were
// answered, how many answers were wrong, the first wrong one and the time taken.
const callStorm = (session, calls, inFlight) => runInPage(session, `const [calls, inFlight] = args;
  const expected = JSON.stringify({ os: 'linux', windowEffect: false, nativeMenu: false });
  const settled = new Uint8Array(calls);
  let next = 0, answered = 0, wrong = 0, first = null;
  const settle = (i, outcome) => {
    answered += 1;
    if (settled[i] || outcome !== expected) {
      wrong += 1;
      first = first || { call: i, outcome, again: settled[i] === 1 };
    }
    settled[i] = 1;
  };
  const worker = async () => {
    while (next < calls) {
      const i = next++;
      await shell.invoke('platform_info').then((v) => settle(i, JSON.stringify(v)),
        (e) => settle(i, '!' + e));
    }
  };
  const started = performance.now();
  await Promise.all(Array.from({ length: inFlight }, worker));
  return { answered, wrong, first, ms: Math.round(performance.now() - started) };`,
[calls, inFlight]);

// A random mix of camera commands, `inFlight` at a time, for `ms`. Every call
// must settle with a reply value or a failure text. Answers the counts by
// command and outcome, and the first call that settled otherwise.
const cameraStorm = (session, ms, inFlight) => runInPage(session, `const [ms, inFlight] = args;
  const calls = [
    ['camera_connect', {}], ['camera_disconnect', {}], ['camera_status', {}],
    ['camera_exposure_options', {}], ['camera_set_exposure', { setting: 'iso', value: 72 }],
    ['camera_set_exposure', { setting: 'aperture', value: 48 }],
    ['camera_white_balance_state', {}], ['camera_white_balance_mode', {}],
    ['camera_apply_white_balance', { kelvin: 5000, shiftGm: 1, shiftAb: 0 }],
    ['camera_apply_wb_shift', { shiftGm: 0, shiftAb: 0 }],
    ['camera_trigger', { delayMs: 0 }],
    ['camera_live_view', { enabled: true }], ['camera_live_view', { enabled: false }],
  ];
  const counts = {};
  let started = 0, settled = 0, odd = null;
  const count = (name, outcome) => {
    settled += 1;
    const key = name + ' ' + outcome;
    counts[key] = (counts[key] || 0) + 1;
  };
  const until = performance.now() + ms;
  const worker = async () => {
    while (performance.now() < until) {
      const [name, args] = calls[Math.floor(Math.random() * calls.length)];
      started += 1;
      await shell.invoke(name, args).then(() => count(name, 'ok'), (e) => {
        if (typeof e !== 'string' || e === '') odd = odd || { name, error: String(e) };
        count(name, 'failed');
      });
    }
  };
  await Promise.all(Array.from({ length: inFlight }, worker));
  return { started, settled, odd, counts };`,
[ms, inFlight]);

module.exports = { callStorm, cameraStorm };
