'use strict';

// Node-side helpers for tests that put photos into the page's frames.

// Loads a made image into a tab's frame through the sampler; resolves with its answer.
function loadImage(page, tab, spec) {
  return page.evaluate(async ([which, s]) => window.__samplers[which]().loadFile(await window.__makeImage(s), (text) => {
    window.__lastError = text;
  }), [tab, spec]);
}

async function canvasBox(page, id) {
  const box = await page.locator(`#${id}`).boundingBox();
  if (!box) throw new Error(`#${id} is not on screen`);
  return box;
}

// Clicks at a fraction of the canvas as drawn on screen.
async function clickAt(page, id, fx, fy) {
  const box = await canvasBox(page, id);
  await page.mouse.click(box.x + fx * box.width, box.y + fy * box.height);
}

// A primary-button drag between two fractions of the canvas, in a few moves.
async function dragBetween(page, id, from, to, { shift = false } = {}) {
  const box = await canvasBox(page, id);
  const at = ([fx, fy]) => [box.x + fx * box.width, box.y + fy * box.height];
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.move(...at(from));
  await page.mouse.down();
  await page.mouse.move(...at(to), { steps: 4 });
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
}

function text(page, id) {
  return page.evaluate((el) => document.getElementById(el).textContent, id);
}

function shown(page, id) {
  return page.evaluate((el) => !document.getElementById(el).classList.contains('hidden'), id);
}

function logCalls(page) {
  return page.evaluate(() => window.__shellCalls.filter((c) => c.name === 'append_session_log').map((c) => c.args));
}

module.exports = { loadImage, canvasBox, clickAt, dragBetween, text, shown, logCalls };
