'use strict';

// Runs the page's eyedropper once (Ctrl+P) and answers it with the given payload,
// as the native pick would; resolves once the button is back.
async function pickOnce(page, payload) {
  const before = await page.evaluate(() => window.__shellCalls.filter((c) => c.name === 'start_pick').length);
  await page.keyboard.press('Control+p');
  await page.waitForFunction((n) => window.__shellCalls.filter((c) => c.name === 'start_pick').length > n, before);
  await page.evaluate((p) => window.__shellEmit('pick-result', p), payload);
  await page.waitForFunction(() => !document.getElementById('wbPick').disabled);
}

module.exports = { pickOnce };
