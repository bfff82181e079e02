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

const env = makeHome('photo-reading');
let session;

before(async () => {
  session = await openProgram(env.env, binary());
});

after(() => session?.quit());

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
  await session.click('.tab[data-tab="wb"]');
  await session.send('POST', `/element/${await session.element('#wbFile')}/value`, { text: photo });
  await session.waitFor('return !document.getElementById("wbCanvasWrap").classList.contains("hidden")');
  await session.clickMiddle('#wbCanvas');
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
