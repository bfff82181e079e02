'use strict';

// The guided exposure and white-balance loops against the fake body's scene,
// with a test standing in for the operator who turns the flash.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { body, calls } = require('./support/camera.js');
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
    const cases = [
      ['gain 1.0', {}, {}, /^✓ Ready to shoot\n/, 1],
      ['gain 1.6', {}, { kelvinGain: 1.6 }, /^✓ Ready to shoot\n|^Finished/, null],
      ['ignores', {}, { ignoresWhiteBalance: true }, /^Finished — check before shooting\n/, 1],
    ];
    for (const [name, bodyConfig, scene, summary, retests] of cases) {
      const { page, pageErrors } = await openGuide(holder, t, {
        body: bodyConfig,
        scene: { flash: { level: ON_LEVEL, kelvin: 4800, duv: 0.0036 }, ambient: { level: -12 }, ...scene },
      });
      const s = await runTo(page);
      assert.equal(s.phase, 'finished', name);
      assert.match(s.summary ?? '', summary, `${name}: ${JSON.stringify(s, null, 1)}`);
      // The body starts on its own 5600 K, which the starting point keeps: every write is a correction.
      const applied = await calls(page, 'camera_apply_white_balance');
      if (retests !== null) assert.ok(applied.length >= retests, name);
      if (name === 'ignores') assert.match(s.rounds.at(-1), /^The photo did not change between/);
      if (name === 'gain 1.0') {
        assert.match(s.summary, /confirmed after \d corrections?\n/);
        const wb = await body(page, (b) => b.state.wb);
        assert.ok(Math.abs(1e6 / wb.kelvin - 1e6 / 4800) < 10, JSON.stringify(wb));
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
