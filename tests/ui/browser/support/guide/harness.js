'use strict';

// The guided tests: the whole page, the fake body photographing a scene, the
// tones recorded instead of played, and Playwright's clock paused.
const path = require('node:path');
const { after, before } = require('node:test');
const { bundle, openPage, startHarness } = require('../browser.js');
const { settle } = require('../camera.js');
const { fakeAudio } = require('../fake-audio.js');

const CLOCK = { time: 0, pauseAt: 3_600_000 };
// No countdown and no live view: every shot lands as soon as the page asks.
const QUICK = { 'ks-delay': '0', 'ks-guide-live': '0' };

function useGuideHarness() {
  const holder = {};
  before(async () => {
    holder.harness = await startHarness({
      renderer: { entry: path.join(__dirname, 'entry.js') },
    });
    holder.sceneScript = await bundle(path.join(__dirname, '..', 'fake-body', 'install-scene.js'), {});
  });
  after(async () => {
    await holder.harness?.close();
  });
  return holder;
}

async function openGuide(holder, t, { body = {}, scene = {}, storage = {} } = {}) {
  const { page, context, pageErrors } = await openPage(holder.harness, {
    body,
    clock: CLOCK,
    storage: { ...QUICK, ...storage },
    initScript: {
      content: `(${fakeAudio})();\nwindow.__fakeSceneConfig = ${JSON.stringify(scene)};\n${holder.sceneScript}`,
    },
  });
  t.after(() => context.close());
  await settle(page);
  return { page, pageErrors };
}

// Runs the page until it waits on the operator, counts down (the clock is
// paused), or the run ends. Photos are encoded and decoded in real time.
async function untilIdle(page) {
  await settle(page, 2);
  await page.waitForFunction(
    () =>
      window.__guide.waiter !== null ||
      window.__guide.phase !== 'running' ||
      document.getElementById('gPrimary').textContent.startsWith('⬤ Shooting in'),
    null,
    { timeout: 30_000, polling: 20 },
  );
  await settle(page, 2);
}

function guideState(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const shown = (id) => !document.getElementById(id).classList.contains('hidden');
    return {
      phase: window.__guide.phase,
      waiting: window.__guide.waiter ? [...window.__guide.waiter.kinds] : null,
      title: text('gTitle'),
      text: document.getElementById('gInstruction').textContent,
      primary: shown('gPrimary') ? document.getElementById('gPrimary').textContent : null,
      primaryDisabled: document.getElementById('gPrimary').disabled,
      secondary: shown('gSecondary') ? document.getElementById('gSecondary').textContent : null,
      stop: shown('gStop'),
      step: text('gStepLabel'),
      checks: [...document.querySelectorAll('#gChecks li')].map((li) => `${li.className}: ${li.textContent}`),
      rounds: [...document.querySelectorAll('#gRounds li')].map((li) => li.textContent),
      summary: shown('gSummary') ? document.getElementById('gSummary').innerText : null,
      summaryKind: document.getElementById('gSummary').className,
    };
  });
}

// A click on the photo at fractions of its width and height.
async function clickPhoto(page, fx, fy) {
  const canvas = page.locator('#gCanvas');
  await canvas.scrollIntoViewIfNeeded();
  const box = await canvas.boundingBox();
  await page.mouse.click(box.x + fx * box.width, box.y + fy * box.height);
  await settle(page);
}

async function press(page, id) {
  await page.evaluate((i) => document.getElementById(i).click(), id);
  await untilIdle(page);
}

module.exports = { useGuideHarness, openGuide, untilIdle, guideState, clickPhoto, press };
