'use strict';

// Helpers for the tests that drive the page against the fake camera body.
const { after, before } = require('node:test');
const { openPage, startHarness } = require('./browser.js');

// Paused before the page's scripts run, so every timer waits for the test.
const CLOCK = { time: 0, pauseAt: 3_600_000 };

// One browser for the file's tests; the returned holder fills in before they run.
function useHarness() {
  const holder = {};
  before(async () => {
    holder.harness = await startHarness();
  });
  after(async () => {
    await holder.harness?.close();
  });
  return holder;
}

async function openWithBody(holder, t, body = {}, options = {}) {
  const { page, context, pageErrors } = await openPage(holder.harness, { body, clock: CLOCK, ...options });
  t.after(() => context.close());
  await settle(page);
  return { page, pageErrors };
}

// Lets the page's pending promises (command replies, fetches, decodes) run
// without moving its clock.
async function settle(page, rounds = 3) {
  for (let i = 0; i < rounds; i += 1) {
    await page.evaluate(() => new Promise((resolve) => queueMicrotask(resolve)));
    await page.waitForTimeout(5);
  }
}

async function advance(page, ms) {
  await page.clock.runFor(ms);
  await settle(page);
}

// Waits out a press of Shoot & sample: the photo in its sampler or the error
// shown. Decoding takes real time, and a slow machine may start the body's
// transfer timer only after the test stopped moving the clock, so the clock
// creeps on while the press is still running.
async function shotDone(page, limitMs = 120_000) {
  const giveUp = Date.now() + limitMs;
  const running = () => page.evaluate(() => document.getElementById('camShoot').hasAttribute('aria-busy'));
  while (await running()) {
    if (Date.now() > giveUp) throw new Error('Shoot & sample never finished');
    await page.waitForTimeout(50);
    await page.clock.runFor(100);
  }
  await settle(page);
}

function calls(page, name) {
  return page.evaluate((n) => window.__shellCalls.filter((c) => c.name === n).map((c) => c.args), name);
}

function clearCalls(page) {
  return page.evaluate(() => {
    window.__shellCalls.length = 0;
  });
}

function body(page, fn, arg) {
  return page.evaluate(`(${fn})(window.__body, ${JSON.stringify(arg ?? null)})`);
}

function text(page, id) {
  return page.evaluate((i) => document.getElementById(i).textContent, id);
}

function shown(page, id) {
  return page.evaluate((i) => {
    const el = document.getElementById(i);
    return Boolean(el) && !el.closest('.hidden');
  }, id);
}

module.exports = { useHarness, openWithBody, settle, advance, shotDone, calls, clearCalls, body, text, shown };
