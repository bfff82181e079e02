'use strict';

// The guided exposure and white-balance loops against the fake body's scene,
// with a test standing in for the operator who turns the flash.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { advance, body, calls } = require('./support/camera.js');
const { clickPhoto, guideState, openGuide, press, untilIdle, useGuideHarness } = require('./support/guide/harness.js');

const holder = useGuideHarness();
// ISO 200 and f/5.6: a flash level of -2 puts the card on target.
const ON_LEVEL = -2;
const NEUTRAL = { kelvin: 5600, duv: 0 };
// No ambient light worth the name: the flash alone sets the card's colour.
const DARK = { level: -12 };

async function begin(page) {
  await press(page, 'gPrimary');
  await clickPhoto(page, 0.5, 0.5);
  await untilIdle(page);
}

// The operator turns a strobe of `notch` stops by as many notches as come
// nearest to what the page asks, and answers Same spot for the card.
async function turnFlash(page, notch, stops) {
  const notches = Math.round(stops / notch);
  await body(page, (b, by) => {
    b.sceneModel.flash.level += by;
  }, notches * notch);
}

function askedStops(page) {
  return page.evaluate(() => {
    const amount = Number(document.getElementById('gBigAmount').textContent);
    const up = document.getElementById('gBig').classList.contains('up');
    return up ? amount : -amount;
  });
}

// Same spot when offered; a click on the card when the page asks for it.
async function retest(page) {
  await press(page, 'gPrimary');
  for (let i = 0; i < 3; i += 1) {
    const s = await guideState(page);
    if (s.primary === '⟳ Same spot Enter') await press(page, 'gPrimary');
    else if (s.title === 'Point at the grey card') await clickPhoto(page, 0.5, 0.5);
    else return;
    await untilIdle(page);
  }
}

const exposureRounds = (s) => s.rounds.filter((r) => !r.startsWith('Shot ') && /^Exposure|flash|ISO|^Set /.test(r));

describe('guided loops', { concurrency: 2 }, () => {
  test('a whole-stop strobe on "work it out": the notch is learned and the ISO finishes the step', async (t) => {
    const { page } = await openGuide(holder, t, { scene: { flash: { level: ON_LEVEL - 0.6, ...NEUTRAL }, ambient: DARK } });
    await begin(page);
    let s = await guideState(page);
    assert.equal(s.title, 'Adjust the flash');
    assert.equal(s.secondary, 'Use this exposure Enter');
    await turnFlash(page, 1, await askedStops(page));
    await retest(page);
    s = await guideState(page);
    assert.equal(s.title, 'Fine-tune with ISO');
    assert.match(s.text, /can make up the rest with ISO 200 → ISO 160 \(−⅓ stop\)\./);
    await press(page, 'gPrimary');
    await press(page, 'gPrimary');
    s = await guideState(page);
    assert.deepEqual(exposureRounds(s), [
      'Exposure +0.6 EV — increase flash by 0.6 stops.',
      'The target is between your last two flash settings (they are about 1 stop apart).',
      'Set ISO 200 → ISO 160 (−⅓ stop) to finish.',
      'Exposure −0.1 EV against 18% grey card — on target.',
    ]);
    assert.deepEqual(await calls(page, 'camera_set_exposure'), [{ setting: 'iso', value: 77 }]);
    assert.equal(s.phase, 'finished');
    assert.match(s.summary, /Exposure\nISO 160 · f\/5\.6 · 1\/125 \(−0\.1 EV\) — set at the flash/);
  });

  test('an earlier flash setting that read closer sends the operator back one notch', async (t) => {
    const { page } = await openGuide(holder, t, { scene: { flash: { level: ON_LEVEL - 0.4, ...NEUTRAL }, ambient: DARK } });
    await begin(page);
    await turnFlash(page, 1, 1);
    await retest(page);
    let s = await guideState(page);
    assert.equal(s.title, 'Turn the flash back one notch');
    assert.match(s.text, /^This setting reads −0\.6 EV; the one before it read \+0\.4 EV, which is closer\./);
    await turnFlash(page, 1, -1);
    await retest(page);
    s = await guideState(page);
    assert.equal(s.title, 'Fine-tune with ISO');
  });

  test('third-stop notches are advised as notches; an ISO step that is not closer is not offered', async (t) => {
    const cases = [
      ['third', ON_LEVEL - 1, 'Increase flash by 3 notches (1 stop)'],
      // ISO in whole stops only: no step brings +0.3 closer.
      ['whole', ON_LEVEL - 0.3, null, { iso: { choices: [72, 80, 88], current: 80 } }],
    ];
    for (const [setting, level, advice, exposure] of cases) {
      const { page } = await openGuide(holder, t, {
        body: { exposure },
        scene: { flash: { level, ...NEUTRAL }, ambient: DARK },
        storage: { 'ks-flash-step': setting },
      });
      await begin(page);
      const s = await guideState(page);
      if (advice) {
        assert.match(s.text, new RegExp(`^${advice.replace(/[()]/g, '\\$&')}, then press Retest`), setting);
        assert.equal(await page.evaluate(() => document.getElementById('gBigUnit').textContent), 'notches');
      } else {
        assert.ok(s.rounds.some((r) => /^Exposure \+0\.\d EV — as close as this flash's settings allow\.$/.test(r)), setting);
        assert.deepEqual(await calls(page, 'camera_set_exposure'), [], setting);
      }
    }
  });

  test('ambient light: ISO moves on the operator\'s word, levers at their limits ask for the flash, three corrections ask to go on', async (t) => {
    const ambient = { flash: { fires: false }, ambient: { level: ON_LEVEL - 2, ...NEUTRAL } };
    const { page } = await openGuide(holder, t, { scene: ambient, storage: { 'ks-guide-mode': 'ambient' } });
    await begin(page);
    let s = await guideState(page);
    assert.equal(s.title, 'Change exposure');
    assert.match(s.text, /^Exposure \+2\.0 EV\. Proposed: ISO 200 → ISO 800 \(\+2 stops\)\./);
    // The light keeps fading by about as much as each correction makes up (the
    // third is capped at ISO 6400); a fade the card check can still follow.
    for (let i = 0; i < 3; i += 1) {
      const stops = [2, 2, 0.5][i];
      await body(page, (b, by) => {
        b.sceneModel.ambient.level -= by;
      }, stops);
      await retest(page);
      s = await guideState(page);
      if (i < 2) assert.equal(s.title, 'Change exposure', `correction ${i + 1}: ${JSON.stringify(s.rounds)}`);
    }
    assert.equal(s.title, 'Exposure is not settling', JSON.stringify(s.rounds));
    assert.equal(s.primary, 'Continue to white balance Enter');
    await press(page, 'gPrimary');
    s = await guideState(page);
    assert.equal(s.phase, 'finished');
    assert.match(s.summary, /^Finished — check before shooting\n/);
    assert.match(s.summary, /Note\nexposure did not fully settle$/);

    const limits = { iso: { choices: [80], current: 80 }, aperture: { choices: [0x30], current: 0x30 } };
    const stuck = await openGuide(holder, t, {
      body: { exposure: limits },
      scene: ambient,
      storage: { 'ks-guide-mode': 'ambient' },
    });
    await begin(stuck.page);
    s = await guideState(stuck.page);
    assert.equal(s.title, 'Adjust the flash');
    assert.match(s.text, /^The card needs about \+2 stops, and ISO and aperture cannot go any further\./);
    await body(stuck.page, (b) => {
      b.sceneModel.ambient.level += 2;
    });
    await retest(stuck.page);
    s = await guideState(stuck.page);
    assert.ok(s.rounds.includes('Exposure +0.0 EV against 18% grey card — on target.'));
  });

  test('white balance converges by secant, stops on a body that ignores it, and re-shoots a body without Kelvin', async (t) => {
    const runTo = async (page) => {
      await begin(page);
      for (let i = 0; i < 6; i += 1) {
        const s = await guideState(page);
        if (s.phase !== 'running') return s;
        await retest(page);
      }
      return guideState(page);
    };
    // [name, body, scene, summary, white-balance writes]; every write is a
    // correction, since the starting point keeps the body's own 5600 K.
    const cases = [
      ['gain 1.0', {}, {}, /^✓ Ready to shoot\n(.*\n){3}.* · confirmed after 2 corrections\n/, 2],
      ['gain 1.6', {}, { kelvinGain: 1.6 }, /^✓ Ready to shoot\n(.*\n){3}.* · confirmed after 2 corrections\n/, 2],
      ['ignores', {}, { ignoresWhiteBalance: true }, /^Finished — check before shooting\n/, 1],
    ];
    for (const [name, bodyConfig, scene, summary, writes] of cases) {
      const { page, pageErrors } = await openGuide(holder, t, {
        body: bodyConfig,
        scene: { flash: { level: ON_LEVEL, kelvin: 4800, duv: 0.0036 }, ambient: { level: -12 }, ...scene },
      });
      const s = await runTo(page);
      assert.equal(s.phase, 'finished', name);
      assert.match(s.summary ?? '', summary, `${name}: ${JSON.stringify(s, null, 1)}`);
      assert.equal((await calls(page, 'camera_apply_white_balance')).length, writes, name);
      if (name === 'ignores') assert.match(s.rounds.at(-1), /^The photo did not change between/);
      if (name !== 'ignores') {
        const wb = await body(page, (b) => b.state.wb);
        assert.ok(Math.abs(1e6 / wb.kelvin - 1e6 / 4800) < 10, `${name}: ${JSON.stringify(wb)}`);
      }
      assert.deepEqual(pageErrors, [], name);
    }

    // Reports Kelvin, shoots its Custom: the first photo is taken again on the shift axis.
    const { page } = await openGuide(holder, t, {
      body: { records: { mode: 6 } },
      scene: { flash: { level: ON_LEVEL, ...NEUTRAL }, shootsCustom: true, customKelvin: 5600 },
    });
    await press(page, 'gPrimary');
    const s = await guideState(page);
    assert.equal((await calls(page, 'camera_trigger')).length, 2, JSON.stringify(s.rounds));
    assert.ok(s.rounds.some((r) => /Taking the photo again\.$/.test(r)));
    assert.equal(await page.evaluate(() => document.getElementById('gNowWb').classList.contains('changed')), true);
  });
});

describe('guided log notes', () => {
  test('every reading of a run is numbered once, a re-measured area too', async (t) => {
    const { page } = await openGuide(holder, t, {
      scene: { flash: { level: ON_LEVEL, kelvin: 4800, duv: 0 }, ambient: DARK, kelvinGain: 1.6 },
    });
    await begin(page);
    assert.equal((await guideState(page)).title, 'Change white balance');
    // A box dragged a little to the side: measured again without a new photo.
    await clickPhoto(page, 0.52, 0.5);
    await untilIdle(page);
    assert.equal((await guideState(page)).rounds.at(-1).startsWith('On 5600K 0:'), true);
    while ((await guideState(page)).phase === 'running') await retest(page);
    await advance(page, 400);
    const notes = await page.evaluate(() =>
      window.__shellCalls
        .filter((c) => c.name === 'append_session_log')
        .flatMap((c) => c.args.rows)
        .map((row) => row.match(/guided( flash)?, check \d+/)?.[0])
        .filter(Boolean));
    assert.deepEqual(notes, ['guided flash, check 1', 'guided, check 1', 'guided, check 2', 'guided, check 3', 'guided, check 4']);
  });
});

// White balance against bodies that answer a correction in different ways.
// The flash is on target, so the first photo is the first white-balance frame.
const WB_LIGHT = { flash: { level: ON_LEVEL, kelvin: 4800, duv: 0 }, ambient: DARK };
const READY = '✓ Ready to shoot\nExposure\nISO 200 · f/5.6 · 1/125 (+0.0 EV) — set at the flash\nWhite balance\n';
const CHECK = 'Finished — check before shooting\nExposure\nISO 200 · f/5.6 · 1/125 (+0.0 EV) — set at the flash\nWhite balance\n';
const WORSE = 'White balance got worse, not better\nExposure\nISO 200 · f/5.6 · 1/125 (+0.0 EV) — set at the flash\nWhite balance\n';
const LIKELY =
  '\nLikely cause\nA B/A shift left on the camera, light that changed between shots, or the tint direction being inverted for this body.' +
  '\nNext\nCheck the camera’s WB-shift screen is at 0, then run again. If it repeats, report it.';
const FIRST = 'Measuring white balance on the last exposure frame.';

// The light warms from 4800 K to 3500 K, and the operator retakes the photo.
async function lightChangesAndRetake(page) {
  await body(page, (b) => {
    b.sceneModel.flash.kelvin = 3500;
  });
  await press(page, 'gRetake');
  await press(page, 'gPrimary');
}

// [name, body, scene, what the operator does on the nth "Change white balance"
// screen instead of applying, then: the white-balance writes in order, the
// body's final setting, the summary, its kind, the refinement trail, the
// history of the white-balance step]
const WB_CASES = [
  ['overshoot: g_K 1.6 brackets, then the secant lands', {}, { ...WB_LIGHT, kelvinGain: 1.6 }, {},
    ['4400K 0', '4800K 0'], { kelvin: 4800, shiftGm: 0 },
    `${READY}4800K · tint 0 — set on the camera (was 5600K · tint 0) · confirmed after 2 corrections\nTook\n0 s · 3 shots`,
    'ok', '✓ White balance settled 24.6% → 15.1% → 0.0%', [
      FIRST,
      'On 5600K 0: moderate cast (24.6%) → 4400K, tint 0.',
      '✓ Camera white balance set to 4400K · tint 0 — the camera confirms it.',
      'On 4400K 0: moderate cast (15.1%) → 4800K, tint 0.',
      '5600K 0 and 4400K 0 read either side of neutral — going between them.',
      '✓ Camera white balance set to 4800K · tint 0 — the camera confirms it.',
      'On 4800K 0: neutral cast (0.0%) — confirmed.',
    ]],
  ['undershoot: g_K 0.6 takes a bigger step', {}, { ...WB_LIGHT, kelvinGain: 0.6 }, {},
    ['5100K M1', '4700K M1', '4800K 0'], { kelvin: 4800, shiftGm: 0 },
    `${READY}4800K · tint 0 — set on the camera (was 5600K · tint 0) · confirmed after 3 corrections\nTook\n0 s · 4 shots`,
    'ok', '✓ White balance settled 8.6% → 4.2% → 2.5% → 0.0%', [
      FIRST,
      'On 5600K 0: slight cast (8.6%) → 5100K, tint M1.',
      '✓ Camera white balance set to 5100K · tint M1 — the camera confirms it.',
      'On 5100K M1: neutral cast (4.2%) → 4700K, tint M1.',
      'The camera moved less than predicted — taking a bigger step to match.',
      'Tint 0 and M1 read either side of neutral — going between them.',
      '✓ Camera white balance set to 4700K · tint M1 — the camera confirms it.',
      'On 4700K M1: neutral cast (2.5%) → 4800K, tint 0.',
      '5100K M1 and 4700K M1 read either side of neutral — going between them.',
      '✓ Camera white balance set to 4800K · tint 0 — the camera confirms it.',
      'On 4800K 0: neutral cast (0.0%) — confirmed.',
    ]],
  ['k_GM doubled: the tint secant goes between two steps', {},
    { flash: { level: ON_LEVEL, kelvin: 5600, duv: 0.006 }, ambient: DARK, duvPerShiftStep: 0.0036 }, {},
    ['5700K M3', '5600K M2'], { kelvin: 5600, shiftGm: -2 },
    `${READY}5600K · tint M2 — set on the camera (was 5600K · tint 0) · confirmed after 2 corrections\nTook\n0 s · 3 shots`,
    'ok', '✓ White balance settled 5.2% → 5.1% → 1.7%', [
      FIRST,
      'On 5600K 0: neutral cast (5.2%) → 5700K, tint M3.',
      '✓ Camera white balance set to 5700K · tint M3 — the camera confirms it.',
      'On 5700K M3: neutral cast (5.1%) → 5600K, tint M2.',
      '5600K 0 and 5700K M3 read either side of neutral — going between them.',
      'Tint 0 and M3 read either side of neutral — going between them.',
      '✓ Camera white balance set to 5600K · tint M2 — the camera confirms it.',
      'On 5600K M2: neutral cast (1.7%) — confirmed.',
    ]],
  // Goes back to the first setting: not confirmed, since the last reading was off.
  ['diverging body: goes back to the better first setting', {}, { ...WB_LIGHT, kelvinGain: -1 }, {},
    ['6800K 0', '5600K 0'], { kelvin: 5600, shiftGm: 0 },
    `${CHECK}5600K · tint 0 — set on the camera (was 5600K · tint 0)\nTook\n0 s · 2 shots\nNote\nwhite balance not fully settled after 1 correction`,
    'warn', '✓ White balance settled 15.1% → 29.5% → 15.1%', [
      FIRST,
      'On 5600K 0: moderate cast (15.1%) → 6800K, tint 0.',
      '✓ Camera white balance set to 6800K · tint 0 — the camera confirms it.',
      'The cast grew from 15.1% to 29.5% after the last correction — stopped rather than push further.',
      '29.5% here, but 15.1% measured on 5600K 0 — going back to it.',
      '✓ Camera white balance set to 5600K · tint 0.',
    ]],
  // The lowest cast was measured on the setting the body is on: nowhere to go back to.
  ['diverging after the light changed: nothing better to go back to', {}, { ...WB_LIGHT, kelvinGain: 0.6 },
    { 2: lightChangesAndRetake },
    ['5100K M1'], { kelvin: 5100, shiftGm: -1 },
    `${WORSE}5100K · tint M1 — set on the camera (was 5600K · tint 0)\nTook\n0 s · 3 shots${LIKELY}`,
    'fail', 'Refining white balance · pass 3 8.6% → 4.2% → 25.2% last 2 on 5100K M1', [
      FIRST,
      'On 5600K 0: slight cast (8.6%) → 5100K, tint M1.',
      '✓ Camera white balance set to 5100K · tint M1 — the camera confirms it.',
      'On 5100K M1: neutral cast (4.2%) → 4700K, tint M1.',
      'The camera moved less than predicted — taking a bigger step to match.',
      'Tint 0 and M1 read either side of neutral — going between them.',
      'The cast grew from 8.6% to 25.2% after the last correction — stopped rather than push further.',
    ]],
  ['give-up, the last setting measured best', {}, { ...WB_LIGHT, lightOffsets: [40, -40, 40, -40, 38] }, {},
    ['4500K 0', '5000K G1', '4700K G1', '4800K M1'], { kelvin: 4800, shiftGm: -1 },
    `${CHECK}4800K · tint M1 — set on the camera (was 5600K · tint 0)\nTook\n0 s · 5 shots\nNote\nwhite balance not fully settled after 4 corrections`,
    'warn', 'Refining white balance · pass 5 20.9% → 19.2% → 20.0% → 20.2% → 17.2%', [
      FIRST,
      'On 5600K 0: moderate cast (20.9%) → 4500K, tint 0.',
      '✓ Camera white balance set to 4500K · tint 0 — the camera confirms it.',
      'On 4500K 0: moderate cast (19.2%) → 5000K, tint G1.',
      '5600K 0 and 4500K 0 read either side of neutral — going between them.',
      '✓ Camera white balance set to 5000K · tint G1 — the camera confirms it.',
      'On 5000K G1: moderate cast (20.0%) → 4700K, tint G1.',
      '4500K 0 and 5000K G1 read either side of neutral — going between them.',
      'Tint 0 and G1 read either side of neutral — going between them.',
      '✓ Camera white balance set to 4700K · tint G1 — the camera confirms it.',
      'On 4700K G1: moderate cast (20.2%) → 4800K, tint M1.',
      '5000K G1 and 4700K G1 read either side of neutral — going between them.',
      '✓ Camera white balance set to 4800K · tint M1 — the camera confirms it.',
      'Not settled after 4 corrections.',
    ]],
  ['give-up, going back to the best setting measured', {}, { ...WB_LIGHT, lightOffsets: [25, -25, 25, -25, 24] }, {},
    ['4900K G1', '5200K 0', '5000K 0', '5100K G1', '5000K 0'], { kelvin: 5000, shiftGm: 0 },
    `${CHECK}5000K · tint 0 — set on the camera (was 5600K · tint 0)\nTook\n0 s · 5 shots\nNote\nwhite balance not fully settled after 4 corrections`,
    'warn', '✓ White balance settled 12.9% → 13.5% → 12.9% → 10.9% → 12.1% → 10.9%', [
      FIRST,
      'On 5600K 0: slight cast (12.9%) → 4900K, tint G1.',
      '✓ Camera white balance set to 4900K · tint G1 — the camera confirms it.',
      'On 4900K G1: slight cast (13.5%) → 5200K, tint 0.',
      '5600K 0 and 4900K G1 read either side of neutral — going between them.',
      'Tint 0 and G1 read either side of neutral — going between them.',
      '✓ Camera white balance set to 5200K · tint 0 — the camera confirms it.',
      'On 5200K 0: slight cast (12.9%) → 5000K, tint 0.',
      '4900K G1 and 5200K 0 read either side of neutral — going between them.',
      'Tint G1 and 0 read either side of neutral — going between them.',
      '✓ Camera white balance set to 5000K · tint 0 — the camera confirms it.',
      'On 5000K 0: slight cast (10.9%) → 5100K, tint G1.',
      '5200K 0 and 5000K 0 read either side of neutral — going between them.',
      '✓ Camera white balance set to 5100K · tint G1 — the camera confirms it.',
      'Not settled after 4 corrections.',
      '12.1% here, but 10.9% measured on 5000K 0 — going back to it.',
      '✓ Camera white balance set to 5000K · tint 0.',
    ]],
  // No Kelvin on this body, and a light beyond the reach of its A/B shift: the
  // range is checked before any correction is announced.
  ['a shift past the end of the range', { wb: { mode: 1 }, wbModes: [0, 1, 2, 3, 4, 5, 6, 8] },
    { ...WB_LIGHT, flash: { ...WB_LIGHT.flash, kelvin: 3000 } }, {},
    ['5200K 0', 'shift 0, 0'], { mode: 1, shiftAb: 0, shiftGm: 0 },
    `${CHECK}Daylight · WB Shift 0, 0 — set on the camera (was Daylight preset (≈5200K))\nTook\n0 s · 1 shot\nNote\nwhite balance not fully settled after 0 corrections`,
    'warn', 'Refining white balance · pass 1 69.9%', [
      FIRST,
      'The cast is bigger than WB Shift can correct (A/B 9 at most). Set Custom WB on the camera off a white card under this light, or pick the Flash preset, then measure again.',
    ]],
];

async function wbWrites(page) {
  return page.evaluate(() =>
    window.__shellCalls
      .filter((c) => c.name === 'camera_apply_white_balance' || c.name === 'camera_apply_wb_shift')
      .map(({ name, args }) => {
        const gm = window.KSW.gmLabel(args.shiftGm);
        return name === 'camera_apply_wb_shift' ? `shift ${args.shiftAb}, ${gm}` : `${args.kelvin}K ${gm}`;
      }),
  );
}

function trailText(page) {
  return page.evaluate(() => [...document.getElementById('gTrail').children].map((el) => el.textContent).join(' '));
}

// The white-balance step's history without its photos and card answers.
const wbHistory = (rounds) =>
  rounds.slice(rounds.indexOf(FIRST)).filter((r) => !r.startsWith('Shot ') && r !== 'Same spot as the last photo.');

describe('guided white balance', { concurrency: 4 }, () => {
  for (const [name, bodyConfig, scene, operator, writes, final, summary, kind, trail, history] of WB_CASES) {
    test(name, async (t) => {
      const { page, pageErrors } = await openGuide(holder, t, { body: bodyConfig, scene });
      await begin(page);
      let screens = 0;
      for (let s = await guideState(page); s.phase === 'running'; s = await guideState(page)) {
        assert.equal(s.title, 'Change white balance', JSON.stringify(s.rounds));
        screens += 1;
        if (operator[screens]) await operator[screens](page);
        else await retest(page);
      }
      const s = await guideState(page);
      assert.deepEqual(wbHistory(s.rounds), history);
      assert.deepEqual(await wbWrites(page), writes);
      const wb = await body(page, (b) => b.state.wb);
      assert.deepEqual(Object.fromEntries(Object.keys(final).map((k) => [k, wb[k]])), final);
      assert.equal(s.summary, summary);
      assert.equal(s.summaryKind, `summary ${kind}`);
      assert.equal(await trailText(page), trail);
      assert.deepEqual(pageErrors, []);
    });
  }
});
