'use strict';
// The command bridge's soak in the real program; run through bench/bridge-soak.sh.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { sleep } = require('../tests/e2e/support/webdriver');
const { callStorm, cameraStorm } = require('../tests/e2e/support/bridge-traffic');
const { binary, withProgram } = require('./program-session');
const { residentKiB, webProcessOf } = require('./process-memory');

const SERIAL_CALLS = Number(process.env.SERIAL_CALLS || 1_000_000);
const PARALLEL_CALLS = Number(process.env.PARALLEL_CALLS || 3_000_000);
const SOAK_MINUTES = Number(process.env.SOAK_MINUTES || 30);

// The program of this run is the newest process running the binary.
const programPid = () => Number(execFileSync('pgrep', ['-n', '-f', `^${binary}`], { encoding: 'utf8' }));
const mb = (kib) => Math.round(kib / 1024);
const memory = () => {
  const program = programPid();
  return `program ${mb(residentKiB(program))} MB, web process ${mb(residentKiB(webProcessOf(program)))} MB`;
};

const storm = async (session, label, calls, inFlight) => {
  const result = await callStorm(session, calls, inFlight);
  const perSecond = Math.round(result.answered / (result.ms / 1000));
  console.log(`${label}: ${result.answered}/${calls} answered, ${result.wrong} wrong, ` +
    `${(result.ms / 1000).toFixed(1)} s (${perSecond} calls/s); ${memory()}`);
  if (result.answered !== calls || result.wrong) throw new Error(JSON.stringify(result.first));
};

const text = (session, id) => session.execute('return document.getElementById(arguments[0]).textContent', [id]);

// One round of what an operator does on the White Balance tab: live view on and
// off, a shot, a click on the card for a reading (which queues a log row).
const operatorRound = async (session, round) => {
  await session.click('#camLive');
  await session.waitFor('return document.getElementById("gLiveImg").complete && !!document.getElementById("gLiveImg").getAttribute("src")', 60_000);
  await session.click('#camLive');
  await session.waitFor('return document.getElementById("camLive").textContent === "▶ Live view"', 60_000);
  await session.click('#camShoot');
  await session.waitFor(`const shoot = document.getElementById('camShoot');
    return !shoot.hasAttribute('aria-busy') && !shoot.disabled`, 120_000);
  const status = await text(session, 'camStatus');
  if (!status.endsWith('— saved')) throw new Error(`round ${round}: ${status}`);
  await session.clickMiddle('#wbCanvas');
  await session.waitFor('return /^\\d+K$/.test(document.getElementById("wbKelvin").textContent)', 60_000);
};

const pageTraffic = async (session) => {
  await session.click('.tab[data-tab="wb"]');
  await session.waitFor('return document.getElementById("camStatus").textContent === "Canon EOS Simulated"', 60_000);
  const delay = await session.element('#camDelay');
  await session.send('POST', `/element/${delay}/clear`, {});
  await session.send('POST', `/element/${delay}/value`, { text: '0' });
  const until = Date.now() + SOAK_MINUTES * 60_000;
  let rounds = 0;
  let reported = Date.now();
  while (Date.now() < until) {
    await operatorRound(session, rounds += 1);
    if (Date.now() - reported > 60_000) {
      console.log(`page traffic: ${rounds} rounds, ${Math.round((Date.now() - (until - SOAK_MINUTES * 60_000)) / 60_000)} min; ${memory()}`);
      reported = Date.now();
    }
    await sleep(500);
  }
  console.log(`page traffic: ${rounds} rounds in ${SOAK_MINUTES} min; ${memory()}`);
};

const main = async () => {
  const scene = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-soak-')), 'scene.json');
  fs.writeFileSync(scene, JSON.stringify({ photoWidth: 1600 }));
  await withProgram(binary, { KESTRANE_SCENE: scene }, async (session) => {
    console.log(`start: ${memory()}`);
    await storm(session, 'one at a time', SERIAL_CALLS, 1);
    await storm(session, '24 in flight', PARALLEL_CALLS, 24);
    const camera = await cameraStorm(session, 60_000, 24);
    console.log(`camera storm: ${camera.settled}/${camera.started} settled in 60 s; ${memory()}`);
    if (camera.settled !== camera.started || camera.odd) throw new Error(JSON.stringify(camera));
    await pageTraffic(session);
    console.log(`end: ${memory()}`);
  });
};

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
