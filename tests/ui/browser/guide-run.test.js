'use strict';

// The guided run's states, screens, keys, stop and summary, against the fake
// body photographing a grey card under flash.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { advance, body, calls, clearCalls, settle, shotDone } = require('./support/camera.js');
const { clickPhoto, guideState, openGuide, press, untilIdle, useGuideHarness } = require('./support/guide/harness.js');

const holder = useGuideHarness();
// ISO 200 and f/5.6 are two stops over ISO 100 and f/8: this flash is on target,
// and at 5600 K with no tint the card is neutral.
const ON_TARGET = { flash: { level: -2, kelvin: 5600, duv: 0 }, ambient: { level: -12 } };

async function startRun(page) {
  await press(page, 'gPrimary');
  await clickPhoto(page, 0.5, 0.5);
  await untilIdle(page);
}

describe('guided run', { concurrency: 4 }, () => {
  test('the ready screen follows the camera, the profile, the mode dial and the target', async (t) => {
    const cases = [
      {
        name: 'not connected',
        body: { attached: false },
        primary: '📷 Connect camera Enter',
        checks: ['bad: ✗ Camera not connected', 'ok: ✓ Canon camera profile', 'bad: ✗ Mode dial on M'],
      },
      {
        name: 'not Canon',
        storage: { 'ks-camera': 'nikon' },
        primary: 'Canon profile needed',
        checks: [
          'ok: ✓ Camera connected — Canon EOS R50',
          'bad: ✗ Select the Canon profile on the White Balance tab',
          'ok: ✓ Mode dial on M',
        ],
      },
      {
        name: 'Av',
        body: { exposure: { aeMode: 2 } },
        primary: 'Waiting for M mode…',
        checks: ['ok: ✓ Camera connected — Canon EOS R50', 'ok: ✓ Canon camera profile', 'bad: ✗ Mode dial is on Av — turn it to M'],
      },
      {
        name: 'skin',
        storage: { 'ks-exp-target': 'skin' },
        primary: 'Choose a card to measure',
        checks: [
          'ok: ✓ Camera connected — Canon EOS R50',
          'ok: ✓ Canon camera profile',
          'ok: ✓ Mode dial on M',
          'bad: ✗ Target is skin tone — choose a card above the photo',
        ],
      },
    ];
    for (const c of cases) {
      const { page } = await openGuide(holder, t, { body: c.body, storage: c.storage });
      const s = await guideState(page);
      assert.equal(s.title, 'Get ready', c.name);
      assert.equal(s.primary, c.primary, c.name);
      assert.deepEqual(s.checks, c.checks, c.name);
      if (c.name === 'Av') {
        // Within 2 s of the dial reaching M the big button reads Start.
        await body(page, (b) => {
          b.state.exposure.aeMode = 3;
        });
        await advance(page, 2000);
        assert.equal((await guideState(page)).primary, '▶ Start Space');
      }
      if (c.name === 'skin') {
        const quick = await page.evaluate(() => [...document.getElementById('gTargetQuick').options].map((o) => o.value));
        assert.ok(quick.includes('skin'));
      }
    }
  });

  test('the ready screen keeps its history through the poll\'s redraws; only Start clears it', async (t) => {
    const { page } = await openGuide(holder, t, { body: { exposure: { aeMode: 2 } }, scene: ON_TARGET });
    await page.evaluate(async () => window.__drop(await window.__makeImage({ w: 600, h: 400, fill: [128, 128, 128] })));
    await page.waitForFunction(() => window.__guideViewer().size()?.w === 600);
    await clickPhoto(page, 0.5, 0.5);
    const line = 'Sample area set for the next run.';
    assert.deepEqual((await guideState(page)).rounds, [line]);
    // Each poll re-reads the options while the dial is off M, and the ready screen is drawn again.
    await clearCalls(page);
    await advance(page, 4000);
    assert.equal((await calls(page, 'camera_exposure_options')).length, 2);
    assert.deepEqual((await guideState(page)).rounds, [line]);
    await body(page, (b) => {
      b.state.exposure.aeMode = 3;
    });
    await advance(page, 2000);
    const s = await guideState(page);
    assert.equal(s.primary, '▶ Start Space');
    assert.deepEqual(s.rounds, [line]);
    await press(page, 'gPrimary');
    assert.equal((await guideState(page)).rounds.includes(line), false);
  });

  test('a run on target ends "✓ Ready to shoot" with one shot and the camera left as it was', async (t) => {
    const { page, pageErrors } = await openGuide(holder, t, { scene: ON_TARGET });
    await startRun(page);
    const s = await guideState(page);
    assert.equal(s.phase, 'finished');
    assert.equal(s.title, 'All set');
    assert.equal(s.step, 'Finished');
    assert.equal(s.primary, '⟳ Run again Space');
    assert.match(s.summaryKind, /\bok\b/);
    assert.equal(
      s.summary,
      '✓ Ready to shoot\nExposure\nISO 200 · f/5.6 · 1/125 (+0.0 EV) — set at the flash\n' +
        'White balance\n5600K · tint 0 — already correct, camera left as it was\nTook\n0 s · 1 shot',
    );
    assert.deepEqual(s.rounds, [
      "White balance starting from the camera's own setting: 5600K, shift 0.",
      'Shot 1 — first look.',
      'Card picked on this photo.',
      'Exposure +0.0 EV against 18% grey card — on target.',
      'Measuring white balance on the last exposure frame.',
      'On 5600K 0: neutral cast (0.0%) — confirmed.',
    ]);
    assert.deepEqual(await page.evaluate(() => window.__beeps.slice(-1)), [[988, 140]]);
    await advance(page, 160);
    assert.deepEqual(await page.evaluate(() => window.__beeps.slice(-1)), [[1319, 260]]);
    assert.deepEqual(pageErrors, []);
  });

  test('a white balance that had no name leaves "(was …)" out of the summary and the strip', async (t) => {
    const { page, pageErrors } = await openGuide(holder, t, { body: { wb: { mode: 6 } }, scene: ON_TARGET });
    // This body reports its Custom white balance without a name.
    await body(page, (b) => {
      const invoke = b.invoke;
      b.invoke = async (name, args) => {
        const reply = await invoke(name, args);
        return name === 'camera_white_balance_state' && reply.mode === 'Custom' ? { ...reply, mode: '' } : reply;
      };
    });
    await startRun(page);
    const s = await guideState(page);
    assert.match(s.summary, /\nWhite balance\n5600K · tint 0 — set on the camera\nTook\n/);
    assert.doesNotMatch(s.summary, /\(was/);
    assert.equal(await page.evaluate(() => document.getElementById('gNowWbTag').textContent), '✓ set by Kestrane');
    assert.deepEqual(pageErrors, []);
  });

  test('Run again while the dial reads Av goes back to the ready screen and polls until M', async (t) => {
    const { page } = await openGuide(holder, t, { scene: ON_TARGET });
    await press(page, 'gPrimary');
    // Turned during the run: the ending's re-read of the options sees it.
    await body(page, (b) => {
      b.state.exposure.aeMode = 2;
    });
    await clickPhoto(page, 0.5, 0.5);
    await untilIdle(page);
    assert.equal((await guideState(page)).phase, 'finished');
    await press(page, 'gPrimary');
    const s = await guideState(page);
    assert.equal(s.phase, 'ready');
    assert.equal(s.primary, 'Waiting for M mode…');
    assert.ok(s.checks.includes('bad: ✗ Mode dial is on Av — turn it to M'));
    await clearCalls(page);
    await advance(page, 2000);
    assert.equal((await calls(page, 'camera_exposure_options')).length, 1);
    await body(page, (b) => {
      b.state.exposure.aeMode = 3;
    });
    await advance(page, 2000);
    assert.equal((await guideState(page)).primary, '▶ Start Space');
  });

  test('the 2 s poll sends nothing while a shot counts down or while its last read is still waiting', async (t) => {
    const cameraCalls = (page) =>
      page.evaluate(() => window.__shellCalls.map((c) => c.name).filter((n) => n.startsWith('camera_') && n !== 'camera_status'));
    // [what keeps the camera busy, how it starts, how it ends]
    const cases = [
      ['a shot counting down on the White Balance tab', async (page) => {
        await page.click('[data-tab="wb"]');
        await page.evaluate(() => document.getElementById('camShoot').click());
        await page.waitForFunction(() => window.__shellCalls.some((c) => c.name === 'camera_trigger'));
      }, async (page) => {
        await advance(page, 1000);
        await shotDone(page);
      }],
      ['a read of the strip that has not come back', async (page) => {
        await body(page, (b) => b.hold('camera_white_balance_state'));
        await advance(page, 2000);
        assert.deepEqual(await cameraCalls(page), ['camera_white_balance_state']);
      }, async (page) => {
        await body(page, (b) => b.release('camera_white_balance_state'));
        await settle(page);
      }],
    ];
    for (const [what, busy, done] of cases) {
      const { page } = await openGuide(holder, t, { scene: ON_TARGET, storage: { 'ks-delay': '3' } });
      await clearCalls(page);
      await busy(page);
      await clearCalls(page);
      await advance(page, 2000);
      assert.deepEqual(await cameraCalls(page), [], what);
      await done(page);
      await clearCalls(page);
      await advance(page, 2000);
      assert.deepEqual(await cameraCalls(page), ['camera_white_balance_state'], what);
    }
  });

  test('keys press the guided buttons they carry, and nothing while typing or behind a box', async (t) => {
    const { page } = await openGuide(holder, t, { scene: { flash: { level: -2, kelvin: 5000, duv: 0 } } });
    const shots = async () => (await calls(page, 'camera_trigger')).length;
    const key = async (name, { focus, about, options, hold } = {}) => {
      await page.evaluate(
        ([f, a, o]) => {
          if (o) document.getElementById('gOptions').open = true;
          if (f) document.getElementById(f).focus();
          if (a) document.getElementById('aboutBtn').click();
        },
        [focus, about, options],
      );
      await settle(page);
      if (hold) {
        await page.keyboard.down(name);
        await page.keyboard.down(name);
        await page.keyboard.up(name);
      } else {
        await page.keyboard.press(name);
      }
      await untilIdle(page);
      await page.evaluate(() => document.activeElement?.blur());
    };
    // The title of each screen a key is pressed on.
    const titles = { ready: 'Get ready', 'first photo': 'Point at the grey card' };
    // [screen, key, options, what it did]
    const rows = [
      ['ready', 'Enter', {}, async () => assert.equal(await shots(), 0)],
      ['ready', ' ', { about: true }, async () => assert.equal(await shots(), 0)],
      ['ready', ' ', { options: true, focus: 'gFlashStep' }, async () => assert.equal(await shots(), 0)],
      ['ready', 'Escape', { options: true }, async () => {
        assert.equal(await page.evaluate(() => document.getElementById('gOptions').open), false);
        assert.equal((await guideState(page)).phase, 'ready');
      }],
      ['ready', ' ', { hold: true }, async () => assert.equal(await shots(), 1)],
      ['first photo', 'Enter', {}, async () => assert.equal(await shots(), 1)],
      ['first photo', ' ', {}, async () => assert.equal(await shots(), 2)],
    ];
    for (const [i, [screen, name, options, check]] of rows.entries()) {
      const row = `row ${i}, ${screen} ${JSON.stringify(name)}`;
      assert.equal((await guideState(page)).title, titles[screen], row);
      await key(name, options);
      await check().catch((err) => assert.fail(`${row}: ${err.message}`));
    }
    await clickPhoto(page, 0.5, 0.5);
    await untilIdle(page);
    let s = await guideState(page);
    assert.equal(s.title, 'Change white balance');
    assert.equal(s.primary, '▶ Apply & retest Enter');
    // Neither big button carries Space here, so it retakes the photo.
    await key(' ');
    assert.equal(await shots(), 3);
    s = await guideState(page);
    assert.equal(s.primary, '⟳ Same spot Enter');
    assert.equal(s.secondary, '📷 Retake photo Space');
    await key('Enter');
    assert.equal((await guideState(page)).title, 'Change white balance');
    await key('Enter');
    // The camera was already on its own 5600 K: this is the first write.
    assert.equal((await calls(page, 'camera_apply_white_balance')).length, 1);
    await key('Escape');
    s = await guideState(page);
    assert.equal(s.phase, 'finished');
    assert.match(s.summary, /^Stopped/);
  });

  test('Stop at every await ends "Stopped" with a clean card and no camera command after', async (t) => {
    const hold = (name) => async (page) => body(page, (b, n) => b.hold(n), name);
    const release = (name) => async (page) => body(page, (b, n) => b.release(n), name);
    const click = (id) => (page) => page.evaluate((i) => document.getElementById(i).click(), id);
    // Apply pressed on the result screen titled `title`, its command held in flight.
    const applying = (title, command) => async (page) => {
      await startRun(page);
      assert.equal((await guideState(page)).title, title);
      await hold(command)(page);
      await click('gPrimary')(page);
      await settle(page);
      assert.equal((await calls(page, command)).length, 1);
    };
    // A cool light: the white-balance step asks to apply a correction.
    const cool = { flash: { level: -2, kelvin: 5000, duv: 0 }, ambient: { level: -12 } };
    // Ambient light two stops under: the run proposes an ISO change and makes it on Apply.
    const dim = { flash: { fires: false }, ambient: { level: -4, kelvin: 5600, duv: 0 } };
    // [what the run waits on, page options, how to get there, what lets it go on]
    const cases = [
      ['the card', {}, async (page) => press(page, 'gPrimary'), async () => {}],
      ['a countdown', { storage: { 'ks-delay': '3' } }, async (page) => {
        await press(page, 'gPrimary');
        await advance(page, 1000);
      }, async (page) => advance(page, 2000)],
      // The photo is in, and the viewer is still decoding it.
      ['a photo being decoded', {}, async (page) => {
        await page.evaluate(() => {
          const viewer = window.__guideViewer();
          const load = viewer.loadFile;
          const decoding = new Promise((resolve) => {
            window.__decoded = resolve;
          });
          viewer.loadFile = async (...args) => {
            window.__decodeStarted = true;
            await decoding;
            return load(...args);
          };
        });
        await click('gPrimary')(page);
        await page.waitForFunction(() => window.__decodeStarted === true);
      }, (page) => page.evaluate(() => window.__decoded())],
      ['camera_apply_white_balance', { scene: cool }, applying('Change white balance', 'camera_apply_white_balance'),
        release('camera_apply_white_balance')],
      ['camera_set_exposure', { scene: dim, storage: { 'ks-guide-mode': 'ambient' } },
        applying('Change exposure', 'camera_set_exposure'), release('camera_set_exposure')],
      // The options read before a change is proposed: the stop comes while no wait exists.
      ['camera_exposure_options', { scene: dim, storage: { 'ks-guide-mode': 'ambient' } }, async (page) => {
        await press(page, 'gPrimary');
        const reads = (await calls(page, 'camera_exposure_options')).length;
        await hold('camera_exposure_options')(page);
        await clickPhoto(page, 0.5, 0.5);
        assert.equal((await calls(page, 'camera_exposure_options')).length, reads + 1);
      }, release('camera_exposure_options')],
      // The same read before the ISO fine-tune of a whole-stop strobe, turned up one notch.
      ['camera_exposure_options before a fine-tune', { scene: { ...ON_TARGET, flash: { ...ON_TARGET.flash, level: -2.6 } } },
        async (page) => {
          await startRun(page);
          assert.equal((await guideState(page)).title, 'Adjust the flash');
          await body(page, (b) => {
            b.sceneModel.flash.level += 1;
          });
          await press(page, 'gPrimary');
          assert.equal((await guideState(page)).primary, '⟳ Same spot Enter');
          const reads = (await calls(page, 'camera_exposure_options')).length;
          await hold('camera_exposure_options')(page);
          await click('gPrimary')(page);
          await settle(page);
          assert.equal((await calls(page, 'camera_exposure_options')).length, reads + 1);
        }, release('camera_exposure_options')],
    ];
    for (const [what, options, reach, goOn] of cases) {
      const { page, pageErrors } = await openGuide(holder, t, { scene: ON_TARGET, ...options });
      await reach(page);
      await page.evaluate(() => document.getElementById('gStop').click());
      await settle(page);
      const before = (await page.evaluate(() => window.__shellCalls.length));
      await goOn(page);
      await untilIdle(page);
      const s = await guideState(page);
      assert.equal(s.phase, 'finished', `${what}: ${JSON.stringify(s)}`);
      assert.match(s.summary, /^Stopped\nExposure\n.*\nWhite balance\n/, what);
      assert.equal(s.rounds.at(-1), 'Stopped. The camera keeps whatever was last applied.', what);
      assert.equal(s.primary, '▶ Start again Space', what);
      const leftovers = await page.evaluate(() => ({
        awaiting: document.querySelector('.awaiting-select') !== null,
        retake: !document.getElementById('gRetake').classList.contains('hidden'),
        running: document.body.classList.contains('guide-running'),
        modeLocked: document.querySelector('#gMode [data-mode]').disabled,
        waiter: window.__guide.waiter,
      }));
      assert.deepEqual(leftovers, { awaiting: false, retake: false, running: false, modeLocked: false, waiter: null }, what);
      const after = await page.evaluate((n) => window.__shellCalls.slice(n).map((c) => c.name), before);
      const cameraCalls = after.filter((name) => name.startsWith('camera_') && name !== 'camera_status');
      assert.deepEqual(cameraCalls, [], what);
      assert.deepEqual(pageErrors, [], what);
    }
  });
});
