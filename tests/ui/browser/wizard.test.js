'use strict';

// The tint-step wizard: its numbers on the file path (samples from the
// eyedropper), and on the camera path the writes for each frame and the
// restore of the operator's own setting.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useHarness, openWithBody, shotDone, calls, body, text, shown, settle } = require('./support/camera.js');

const harness = useHarness();

// A kept spot, so every camera frame is sampled as it arrives.
const KEPT_SPOT = { 'ks-wb-selection': JSON.stringify({ box: false, fx: 0.5, fy: 0.5, aspect: 1.5 }) };

async function open(t, bodySettings = {}, storage = {}) {
  const { page } = await openWithBody(harness, t, bodySettings, {
    storage: { 'ks-delay': '0', 'ks-wb-target': 'flash', 'ks-wb-target-explicit': '1', ...KEPT_SPOT, ...storage },
  });
  await page.click('[data-tab="wb"]');
  await page.click('#wbCalibrate');
  return page;
}

async function pick(page, rgb) {
  await page.click('#wbPick');
  await settle(page);
  await page.evaluate((sample) => window.__shellEmit('pick-result', { ...sample, clipped: false }), rgb);
  await settle(page);
}

async function shoot(page) {
  await page.click('#camShoot');
  await shotDone(page);
}

function wizard(page) {
  return page.evaluate(() => {
    const el = (id) => document.getElementById(id);
    return {
      cap1: el('wbCalCap1').textContent,
      cap2: el('wbCalCap2').textContent,
      armed: ['wbCalStep1', 'wbCalStep2'].filter((id) => el(id).classList.contains('armed')),
      verdict: el('wbCalResult').classList.contains('hidden') ? '' : el('wbCalResult').textContent,
      style: el('wbCalResult').className,
      runs: el('wbCalRuns').textContent,
      save: !el('wbCalSave').classList.contains('hidden'),
    };
  });
}

// The green of a shifted frame that measures `duvPerUnit` over 6 G units against grey.
function greenFor(page, duvPerUnit) {
  return page.evaluate((target) => {
    const grey = { r: 120, g: 120, b: 120 };
    let lo = 120;
    let hi = 160;
    for (let i = 0; i < 200; i += 1) {
      const g = (lo + hi) / 2;
      const result = window.KS.calibrateDuvPerUnit(grey, { r: 120, g, b: 120 }, 6, 'G');
      if (result.ok && result.duvPerUnit > target) hi = g;
      else if (!result.ok && /magenta/.test(result.message)) hi = g;
      else lo = g;
    }
    return (lo + hi) / 2;
  }, duvPerUnit);
}

function writes(page) {
  return page.evaluate(() =>
    window.__shellCalls
      .filter((c) => ['camera_apply_white_balance', 'camera_apply_wb_shift', 'camera_set_wb_preset'].includes(c.name))
      .map((c) => ({ [c.name.replace('camera_', '')]: c.args })));
}

describe('file path', { concurrency: 4 }, () => {
  test('each brand sets the units field\'s limits and lowers a larger value', async (t) => {
    const page = await open(t, { attached: false });
    const field = () => page.evaluate(() => {
      const el = document.getElementById('wbCalUnits');
      return [el.max, el.step, el.value, document.getElementById('wbCalTitle').textContent];
    });
    await page.fill('#wbCalUnits', '12');
    await page.selectOption('#wbCamera', 'sony');
    assert.deepEqual(await field(), ['7', '0.25', '7', 'Calibrate Sony tint steps']);
    await page.fill('#wbCalUnits', '12');
    await page.selectOption('#wbCamera', 'canon');
    assert.deepEqual(await field(), ['9', '1', '9', 'Calibrate Canon tint steps']);
    assert.equal(
      await text(page, 'wbCalMaxHint'),
      'This body allows up to 9 in 1 increments — use the largest shift you can for the cleanest measurement.',
    );
  });

  test('without a camera the wizard takes the next samples, says who dials, and sends no camera command', async (t) => {
    const page = await open(t, { attached: false });
    assert.equal(await text(page, 'wbCalHow1'), 'Set both shift axes to 0, shoot the grey card, then load it and click the card area.');
    await page.click('#wbCalArm1');
    assert.deepEqual((await wizard(page)).armed, ['wbCalStep1']);
    await pick(page, { r: 120.4, g: 120, b: 119.6 });
    assert.deepEqual(await wizard(page), {
      cap1: 'captured RGB 120, 120, 120', cap2: 'not captured', armed: [], verdict: '', style: 'confirm hidden',
      runs: '', save: false,
    });
    assert.equal(await text(page, 'wbRgb'), '— — —', 'the White Balance tab did not take the sample');
    assert.deepEqual(await writes(page), []);
  });

  test('swapped frames fail with the wrong-direction message', async (t) => {
    const page = await open(t, { attached: false });
    const green = await greenFor(page, 0.0018);
    await page.click('#wbCalArm1');
    await pick(page, { r: 120, g: green, b: 120 });
    await page.click('#wbCalArm2');
    await pick(page, { r: 120, g: 120, b: 120 });
    const verdict = await wizard(page);
    assert.match(verdict.verdict, /^⚠ The tint moved toward magenta but G was dialled in\./);
    assert.equal(verdict.style, 'confirm pending');
    assert.equal(verdict.save, false);
  });

  test('two runs are averaged, saved for the brand, and the badge reads the measured value', async (t) => {
    const page = await open(t, { attached: false });
    const runs = [await greenFor(page, 0.0018), await greenFor(page, 0.002)];
    for (const [i, green] of runs.entries()) {
      if (i === 0) await page.click('#wbCalArm1');
      else await page.click('#wbCalAgain');
      await pick(page, { r: 120, g: 120, b: 120 });
      await page.click('#wbCalArm2');
      await pick(page, { r: 120, g: green, b: 120 });
    }
    const verdict = await wizard(page);
    assert.match(verdict.verdict, /^✓ Measured 0\.00200 Duv per unit .* Average of 2 runs: 0\.00190\.$/);
    assert.equal(verdict.runs, 'Runs: 0.00180, 0.00200');
    await page.click('#wbCalSave');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('ks-cal-canon')));
    assert.ok(Math.abs(stored.duvPerUnit - 0.0019) < 1e-12, String(stored.duvPerUnit));
    assert.equal(stored.runs, 2);
    assert.match(stored.date, /^\d{4}-\d{2}-\d{2}$/);
    assert.equal(await text(page, 'wbCalResult'), '✓ Saved. Recommendations now use your measured value.');
    assert.equal(await text(page, 'wbCalBadge'), 'calibrated 0.00190/unit');
    assert.deepEqual((await wizard(page)).cap1, 'not captured');
    await page.click('#wbCalReset');
    assert.equal(await page.evaluate(() => localStorage.getItem('ks-cal-canon')), null);
    assert.equal(await text(page, 'wbCalBadge'), 'using estimated default');
  });
});

describe('camera path', { concurrency: 4 }, () => {
  const cases = [
    {
      name: 'colour temperature: the Kelvin is held, B/A forced to 0, and the body put back',
      body: { wb: { mode: 9, kelvin: 5200, shiftAb: 2, shiftGm: 1 } },
      order: ['baseline', 'shifted'],
      writes: [
        { apply_white_balance: { kelvin: 5200, shiftGm: 0, shiftAb: 0 } },
        { apply_white_balance: { kelvin: 5200, shiftGm: -6, shiftAb: 0 } },
        { apply_white_balance: { kelvin: 5200, shiftGm: 1, shiftAb: 2 } },
      ],
      after: { mode: 9, kelvin: 5200, shiftAb: 2, shiftGm: 1 },
    },
    {
      name: 'the shifted frame first, then the baseline twice: what the body had before is what comes back',
      body: { wb: { mode: 9, kelvin: 5200, shiftAb: 2, shiftGm: 1 } },
      order: ['shifted', 'baseline', 'baseline'],
      writes: [
        { apply_white_balance: { kelvin: 5200, shiftGm: -6, shiftAb: 0 } },
        { apply_white_balance: { kelvin: 5200, shiftGm: 0, shiftAb: 0 } },
        { apply_white_balance: { kelvin: 5200, shiftGm: 1, shiftAb: 2 } },
        { apply_white_balance: { kelvin: 5200, shiftGm: 0, shiftAb: 0 } },
        { apply_white_balance: { kelvin: 5200, shiftGm: 1, shiftAb: 2 } },
      ],
      after: { mode: 9, kelvin: 5200, shiftAb: 2, shiftGm: 1 },
    },
    {
      name: 'a preset keeps its mode; only the shift is written and put back',
      body: { wb: { mode: 5, kelvin: 5600, shiftAb: 1, shiftGm: 0 } },
      order: ['baseline', 'shifted'],
      writes: [
        { apply_wb_shift: { shiftGm: 0, shiftAb: 0 } },
        { apply_wb_shift: { shiftGm: -6, shiftAb: 0 } },
        { apply_wb_shift: { shiftGm: 0, shiftAb: 1 } },
      ],
      after: { mode: 5, kelvin: 5600, shiftAb: 1, shiftGm: 0 },
    },
    {
      name: 'Auto is held at the light source\'s Kelvin for the pair and put back on Auto',
      body: { wb: { mode: 0, kelvin: 4000, shiftAb: 0, shiftGm: 2 } },
      order: ['baseline', 'shifted'],
      writes: [
        { apply_white_balance: { kelvin: 5600, shiftGm: 0, shiftAb: 0 } },
        { apply_white_balance: { kelvin: 5600, shiftGm: -6, shiftAb: 0 } },
        { set_wb_preset: { preset: 'auto' } },
        { apply_wb_shift: { shiftGm: 2, shiftAb: 0 } },
      ],
      after: { mode: 0, kelvin: 5600, shiftAb: 0, shiftGm: 2 },
    },
    {
      name: 'a body without colour temperature is shifted on its own white balance',
      body: { wb: { mode: 6, shiftAb: -1, shiftGm: 0 }, wbModes: [0, 1, 5, 6] },
      storage: { 'ks-no-kelvin-models': JSON.stringify(['Canon EOS R50']) },
      order: ['baseline', 'shifted'],
      writes: [
        { apply_wb_shift: { shiftGm: 0, shiftAb: 0 } },
        { apply_wb_shift: { shiftGm: -6, shiftAb: 0 } },
        { apply_wb_shift: { shiftGm: 0, shiftAb: -1 } },
      ],
      after: { mode: 6, shiftAb: -1, shiftGm: 0 },
    },
  ];
  for (const c of cases) {
    test(c.name, async (t) => {
      const page = await open(t, c.body, c.storage);
      await page.selectOption('#wbCalDir', 'M');
      for (const step of c.order) {
        await page.click(step === 'baseline' ? '#wbCalArm1' : '#wbCalArm2');
        await shoot(page);
      }
      assert.deepEqual(await writes(page), c.writes);
      const wb = await body(page, (b) => b.state.wb);
      for (const [key, value] of Object.entries(c.after)) assert.equal(wb[key], value, key);
      assert.notEqual((await wizard(page)).cap2, 'not captured');
      assert.equal(await shown(page, 'wbAppliedNote'), false, 'a wizard frame sets no source WB');
    });
  }

  test('once the body is put back, "On the camera now" shows the setting it was put back to', async (t) => {
    const page = await open(t);
    // Turned on the body after the strip was last read.
    await body(page, (b) => {
      b.state.wb = { mode: 9, kelvin: 5200, shiftAb: 2, shiftGm: 1 };
    });
    await page.click('#wbCalArm1');
    await shoot(page);
    await page.click('#wbCalArm2');
    await shoot(page);
    await settle(page);
    assert.equal(await text(page, 'gNowWbVal'), '5200K · tint G1 · B/A 2');
  });

  test('the wording says the app dials, and a fraction or another brand is dialled by hand', async (t) => {
    const page = await open(t);
    assert.equal(
      await text(page, 'wbCalHow1'),
      'Hold the grey card still and shoot — the app sets both shift axes to 0 for this frame.',
    );
    assert.equal(
      await text(page, 'wbCalHow2'),
      '— the app dials it for this frame. Keep the card and the light exactly as they were, and shoot again.',
    );
    await page.selectOption('#wbCamera', 'sony');
    await page.fill('#wbCalUnits', '2.5');
    assert.equal(
      await text(page, 'wbCalHow2'),
      '— change nothing else — re-shoot, then load and click the card. Kestrane sets only whole steps on a Canon body, so dial this one on the camera yourself.',
    );
    await page.click('#wbCalArm2');
    await shoot(page);
    assert.deepEqual(await writes(page), []);
    assert.equal(await shown(page, 'camError'), false);
    assert.notEqual((await wizard(page)).cap2, 'not captured');
  });

  test('a refused shift shoots nothing and leaves the step armed', async (t) => {
    const page = await open(t);
    await body(page, (b) => b.fail('camera_apply_white_balance', 'Setting the white balance shift failed (SDK error 0x00000002).'));
    await page.click('#wbCalArm1');
    await shoot(page);
    assert.equal(
      await text(page, 'camError'),
      'Could not set the shift for this calibration frame, so it would be measuring something other than what it says. Setting the white balance shift failed (SDK error 0x00000002).',
    );
    assert.deepEqual(await calls(page, 'camera_trigger'), []);
    assert.deepEqual((await wizard(page)).armed, ['wbCalStep1']);
  });

  test('a calibration frame shot while a retest is pending goes to the wizard', async (t) => {
    const page = await open(t);
    await shoot(page);
    assert.equal(await text(page, 'camShoot'), '✓ Re-check to Confirm Space');
    await page.click('#wbCalArm1');
    await shoot(page);
    assert.notEqual((await wizard(page)).cap1, 'not captured');
    assert.equal(await page.evaluate(() => document.getElementById('wbConfirmResult').classList.contains('hidden')), true);
  });
});
