'use strict';
// A photo opened on the White Balance tab of the real program, clicked, and its
// reading written to the day's session log under Documents/Kestrane.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openProgram, sleep } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');
const { flatPng } = require('../ui/browser/support/png');

// The W3C WebDriver key of an element reference.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const env = makeHome('photo-reading');
let session;

before(async () => {
  session = await openProgram(env.env, binary());
});

after(() => session?.quit());

async function element(css) {
  const found = await session.send('POST', '/element', { using: 'css selector', value: css });
  return found[ELEMENT];
}

// A real pointer press and release at the middle of an element.
function clickMiddle(id) {
  return session.send('POST', '/actions', {
    actions: [{
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: { [ELEMENT]: id }, x: 0, y: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
}

async function waitForFile(file, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!fs.existsSync(file)) {
    if (Date.now() > deadline) throw new Error(`${file} never appeared`);
    await sleep(50);
  }
  return fs.readFileSync(file, 'utf8');
}

test('a grey photo opened on the White Balance tab and clicked is logged under Documents/Kestrane', async () => {
  const photo = path.join(env.home, 'grey-card.png');
  fs.writeFileSync(photo, await flatPng(600, 400, [128, 128, 128]));
  await session.send('POST', `/element/${await element('.tab[data-tab="wb"]')}/click`, {});
  await session.send('POST', `/element/${await element('#wbFile')}/value`, { text: photo });
  await session.waitFor('return !document.getElementById("wbCanvasWrap").classList.contains("hidden")');
  await clickMiddle(await element('#wbCanvas'));
  await session.waitFor('return document.getElementById("wbScore").textContent === "Neutral"');
  assert.equal(await session.execute('return document.getElementById("wbRgb").textContent'), '128, 128, 128');

  const day = new Date().toISOString().slice(0, 10);
  const file = path.join(env.home, 'Documents', 'Kestrane', `session-${day}.csv`);
  const lines = (await waitForFile(file)).trimEnd().split('\n');
  assert.equal(lines[0], 'timestamp,mode,camera,light_source_k,metering_target,r,g,b,neutrality,measured_cct_k,duv,recommended_kelvin,tint,ev_stops,luma_255,notes');
  assert.equal(lines.length, 2);
  assert.match(lines[1], /^\d{4}-\d\d-\d\dT[\d:.]+Z,white-balance,Canon,5600,,128,128,128,Good,\d+,-?\d\.\d{4},\d+,0,,,tint step estimated$/);
  await session.waitFor('return document.getElementById("logCount").textContent === "1" && !document.getElementById("exportLog").disabled');
});
