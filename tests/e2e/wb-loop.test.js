'use strict';
// The white-balance loop by hand, as an operator runs it against the simulated
// body with its default scene: Shoot & sample, click the card's centre, Apply,
// then Re-check, clicking the centre each time, until the page confirms.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

// Generous: on two busy cores the body's JPEG encode and WebKit's decode are slow.
const WAIT_MS = 90_000;
const MAX_RECHECKS = 3;
// The default scene lights the card with its flash and a little of its
// continuous light, at the body's 1/125; one dial step of colour temperature
// and of the shift.
const SOURCES = [{ level: -1.3, kelvin: 5800, duv: -0.002 }, { level: -6.8, kelvin: 3400, duv: 0 }];
const DUV_PER_SHIFT_STEP = 0.0018;
const KELVIN_STEP = 100;
const SHIFT_STEP = 1;

const mix = (value) =>
  SOURCES.reduce((sum, s) => sum + 2 ** s.level * value(s), 0) / SOURCES.reduce((sum, s) => sum + 2 ** s.level, 0);
const LIGHT = { kelvin: 1 / mix((s) => 1 / s.kelvin), duv: mix((s) => s.duv) };

const home = makeHome('wb-loop');
let session;

before(async () => {
  session = await openProgram(home.env, binary());
});

after(() => session?.quit());

const VERDICT_SHOWN = 'return !document.getElementById("wbConfirmResult").closest(".hidden")';
const text = (id) => session.execute('return document.getElementById(arguments[0]).textContent', [id]);
const waitFor = (script) => session.waitFor(script, WAIT_MS);

// One press of the big button, to the photo shown on the White Balance tab.
async function shoot() {
  const shot = await session.execute('return window.__shots = (window.__shots || 0) + 1');
  await session.click('#camShoot');
  await waitFor(`const shoot = document.getElementById('camShoot');
    return !shoot.hasAttribute('aria-busy') && !shoot.disabled &&
      document.getElementById('camStatus').textContent === 'IMG_${String(shot).padStart(4, '0')}.JPG — saved'`);
  assert.equal(await session.execute('return !document.getElementById("camError").closest(".hidden")'), false,
    await text('camError'));
}

async function apply() {
  await session.click('#wbApply');
  await waitFor('return document.getElementById("wbApplyNote").textContent.startsWith("applied ")');
}

test('the manual loop on the default scene reaches "✓ Confirmed" within three re-checks, on the light', async () => {
  await session.click('.tab[data-tab="wb"]');
  await waitFor('return document.getElementById("camStatus").textContent === "Canon EOS Simulated"');
  const delay = await session.element('#camDelay');
  await session.send('POST', `/element/${delay}/clear`, {});
  await session.send('POST', `/element/${delay}/value`, { text: '0' });

  await shoot();
  await session.clickMiddle('#wbCanvas');
  await waitFor('return !document.getElementById("wbApplyRow").closest(".hidden")');
  const verdicts = [];
  for (let recheck = 1; recheck <= MAX_RECHECKS; recheck += 1) {
    await apply();
    await shoot();
    // The page judges the spot kept from the last click at once; a confirmed
    // verdict ends the loop, and a click on a judged photo would start afresh.
    await waitFor(VERDICT_SHOWN);
    if (!(await text('wbConfirmResult')).startsWith('✓ Confirmed')) {
      await session.clickMiddle('#wbCanvas');
      await waitFor(VERDICT_SHOWN);
    }
    verdicts.push(`${await text('wbApplyNote')}: ${await text('wbConfirmResult')}`);
    if (verdicts.at(-1).includes('✓ Confirmed')) break;
  }
  const detail = verdicts.join('\n');
  assert.match(verdicts.at(-1), /✓ Confirmed/, detail);

  const wb = JSON.parse(await session.replyText('camera_white_balance_state'));
  assert.equal(wb.modeCode, 9, detail);
  assert.ok(Math.abs(wb.kelvin - LIGHT.kelvin) <= KELVIN_STEP, `${wb.kelvin} K\n${detail}`);
  assert.ok(Math.abs(wb.shiftGm + LIGHT.duv / DUV_PER_SHIFT_STEP) <= SHIFT_STEP, `shift ${wb.shiftGm}\n${detail}`);
});
