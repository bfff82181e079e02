'use strict';
// An operator at the booth, for the guided runs of the real program: answers
// every screen the Guided tab shows, turns the flash in its own notches when
// asked (by rewriting the scene file the simulated body reads between shots),
// and points at the card on the photo.
const fs = require('node:fs');
const path = require('node:path');
const { openProgram, sleep } = require('./webdriver');
const { makeHome, binary } = require('./environment');

// The W3C WebDriver key of an element reference.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
// A screen waits on the operator; generous, since CI shares two cores.
const SCREEN_TIMEOUT_MS = 120_000;
// More screens than any converging run shows.
const MAX_ANSWERS = 60;

// The scene file, replaced whole with each change so that the body never
// reads half of one.
class SceneFile {
  constructor(file, scene) {
    this.file = file;
    this.scene = structuredClone(scene);
    this.write();
  }

  write() {
    const temporary = `${this.file}.new`;
    fs.writeFileSync(temporary, JSON.stringify(this.scene));
    fs.renameSync(temporary, this.file);
  }

  setFlashLevel(level) {
    this.scene.flash = { ...this.scene.flash, level };
    this.write();
  }
}

// Counts every change the page makes to the guided card, so that a screen seen
// after an answer is known to be a new one even when it reads the same.
const WATCH_CARD = `
  window.__cardRenders = 0;
  const observer = new MutationObserver(() => { window.__cardRenders += 1; });
  for (const id of ['gTitle', 'gInstruction', 'gPrimary', 'gSecondary', 'gStop', 'gSummary']) {
    observer.observe(document.getElementById(id), { subtree: true, childList: true, attributes: true, characterData: true });
  }`;

const CARD = `
  const byId = (id) => document.getElementById(id);
  const shown = (id) => !byId(id).classList.contains('hidden');
  return {
    renders: window.__cardRenders,
    title: byId('gTitle').textContent,
    text: byId('gInstruction').textContent,
    primary: shown('gPrimary') ? byId('gPrimary').textContent : null,
    primaryDisabled: byId('gPrimary').disabled,
    stop: shown('gStop'),
    summary: shown('gSummary') ? byId('gSummary').innerText : null,
    big: shown('gBig') ? { up: byId('gBig').classList.contains('up'), amount: byId('gBigAmount').textContent,
                           unit: byId('gBigUnit').textContent } : null,
    rounds: [...document.querySelectorAll('#gRounds li')].map((li) => li.textContent),
  };`;

// The flash in the operator's hands: a level in stops that moves by whole notches.
class Flash {
  constructor(scene, notch) {
    this.scene = scene;
    this.notch = notch;
    this.lastTurn = 0;
    this.turns = [];
  }

  get level() {
    return this.scene.scene.flash.level;
  }

  turn(notches) {
    this.lastTurn = Math.sign(notches);
    this.turns.push(notches);
    this.scene.setFlashLevel(this.level + notches * this.notch);
  }

  // "3 notches", "1 notch" in the page's notches; "1.4 stops" rounded to the
  // operator's own, at least one; "a lot" is two stops' worth.
  follow(big) {
    const sign = big.up ? 1 : -1;
    if (big.unit === 'notch' || big.unit === 'notches') return this.turn(sign * Number(big.amount));
    const stops = big.amount === 'a lot' ? 2 : Number(big.amount);
    return this.turn(sign * Math.max(1, Math.round(stops / this.notch)));
  }

  turnBack() {
    this.turn(-this.lastTurn);
  }
}

class Operator {
  constructor(session, { flash } = {}) {
    this.session = session;
    this.flash = flash ?? null;
    this.renders = -1;
    this.screens = [];
  }

  async element(css) {
    const found = await this.session.send('POST', '/element', { using: 'css selector', value: css });
    return found[ELEMENT];
  }

  async click(css) {
    await this.session.send('POST', `/element/${await this.element(css)}/click`, {});
  }

  // A real pointer drag across the middle of the photo, inside the card: a box
  // measures the card over many pixels, as the page invites. Placed in window
  // coordinates, since an element's own origin is the middle of its visible
  // part, which is not the photo's middle while the window cuts it off.
  async dragAcrossCard() {
    const box = await this.session.execute(`const canvas = document.getElementById('gCanvas');
      canvas.scrollIntoView({ block: 'center' });
      const r = canvas.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2, width: r.width, inner: [innerWidth, innerHeight] };`);
    // The card is a fifth of the photo's width across; the box is half of that.
    const half = box.width * 0.05;
    const at = (dx, dy) => ({ type: 'pointerMove', origin: 'viewport', x: Math.round(box.x + dx), y: Math.round(box.y + dy) });
    if (box.y + half >= box.inner[1] || box.x + half >= box.inner[0]) {
      throw new Error(`the photo's middle is outside the window: ${JSON.stringify(box)}`);
    }
    await this.session.send('POST', '/actions', {
      actions: [{
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [at(-half, -half), { type: 'pointerDown', button: 0 }, at(0, 0), at(half, half), { type: 'pointerUp', button: 0 }],
      }],
    });
    await this.session.send('DELETE', '/actions');
  }

  watch() {
    return this.session.execute(WATCH_CARD);
  }

  card() {
    return this.session.execute(CARD);
  }

  // The next screen after the last answer that waits on the operator, or the end.
  async nextScreen() {
    const deadline = Date.now() + SCREEN_TIMEOUT_MS;
    for (;;) {
      const card = await this.card();
      const fresh = card.renders > this.renders;
      if (fresh && !card.stop && card.summary !== null) return { ...card, ended: true };
      if (fresh && card.stop && card.primary !== null && !card.primaryDisabled) return card;
      if (Date.now() > deadline) {
        throw new Error(`no screen for the operator within ${SCREEN_TIMEOUT_MS} ms: ${JSON.stringify(card)}`);
      }
      await sleep(50);
    }
  }

  async answer(card) {
    this.renders = card.renders;
    this.screens.push(card.title);
    if (card.title.startsWith('Point at the')) {
      if (card.primary.startsWith('⟳ Same spot')) return this.click('#gPrimary');
      return this.dragAcrossCard();
    }
    if (card.title === 'Adjust the flash' && card.big) this.flash.follow(card.big);
    if (card.title === 'Turn the flash back one notch') this.flash.turnBack();
    return this.click('#gPrimary');
  }

  // Starts the run from the ready screen and answers until it ends: the summary,
  // the history and the titles of the screens answered.
  async run() {
    await this.session.waitFor(
      'return document.getElementById("gPrimary").textContent.startsWith("▶ Start")',
      SCREEN_TIMEOUT_MS,
    );
    await this.watch();
    this.renders = 0;
    await this.click('#gPrimary');
    for (let i = 0; i < MAX_ANSWERS; i += 1) {
      const card = await this.nextScreen();
      if (card.ended) return { summary: card.summary, rounds: card.rounds, screens: this.screens };
      await this.answer(card);
    }
    throw new Error(`still running after ${MAX_ANSWERS} answers: ${JSON.stringify(await this.card())}`);
  }
}

// Two booths. A studio strobe that steps in whole stops and starts over a
// stop and a half dark, on a camera at ISO 400 (code 88): the page learns the
// notch from an overshoot, sends the strobe back one and finishes with a third
// of ISO. And a continuous warm light two and a third stops under at ISO 100,
// no flash, where the page moves the ISO itself.
const BOOTHS = {
  flash: {
    mode: 'flash',
    iso: 88,
    notch: 1,
    scene: { flash: { level: -3.6, kelvin: 5800, duv: -0.002 }, ambient: { level: -9, kelvin: 3400, duv: 0 } },
  },
  ambient: {
    mode: 'ambient',
    scene: { flash: { fires: false }, ambient: { level: -2.4, kelvin: 3200, duv: 0.001 } },
  },
};

const LONG_WAIT_MS = 60_000;

// Set from the camera bar as the operator would. The reply of a write shows
// what the body reported at that moment, so the body itself is asked until it
// shows the new value.
async function chooseIso(session, code) {
  await session.waitFor('return document.getElementById("camIso").options.length > 0', LONG_WAIT_MS);
  await session.execute(`const select = document.getElementById('camIso');
    select.value = '${code}';
    select.dispatchEvent(new Event('change'));`);
  const deadline = Date.now() + LONG_WAIT_MS;
  while (JSON.parse(await session.replyText('camera_exposure_options')).isoCurrent !== code) {
    if (Date.now() > deadline) throw new Error(`the body never showed ISO code ${code}`);
    await sleep(50);
  }
}

// The program started on a booth, the camera set up as the operator would:
// no countdown (the card is already held up), the ISO, the lighting mode.
async function openBooth(name, booth, { photoWidth = 2048 } = {}) {
  const home = makeHome(name);
  const sceneFile = new SceneFile(path.join(home.home, 'scene.json'), { photoWidth, ...booth.scene });
  const session = await openProgram({ ...home.env, KESTRANE_SCENE: sceneFile.file }, binary());
  try {
    await session.execute(`const field = document.getElementById('camDelay');
      field.value = '0';
      field.dispatchEvent(new Event('change'));`);
    await session.waitFor('return document.getElementById("gPrimary").textContent.startsWith("▶ Start")', LONG_WAIT_MS);
    if (booth.iso) await chooseIso(session, booth.iso);
    const operator = new Operator(session, { flash: booth.notch ? new Flash(sceneFile, booth.notch) : null });
    if (booth.mode === 'ambient') await operator.click('#gMode [data-mode="ambient"]');
    return { session, sceneFile, operator };
  } catch (error) {
    await session.quit();
    throw error;
  }
}

module.exports = { BOOTHS, SceneFile, Flash, Operator, openBooth };
