'use strict';
// The symbols the page draws in its buttons and help must come from a real font,
// not the box drawn for a character no font has.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let session;

before(async () => {
  session = await openProgram(makeHome('fonts').env, binary());
});

after(() => session?.quit());

test('the page symbols render with a real font', async () => {
  // Draws each symbol in the page's own font and compares it with a character
  // from a private-use plane, which no font draws.
  const missing = await session.execute(`
    const font = '32px ' + getComputedStyle(document.querySelector('#camConnect')).fontFamily;
    const draw = (text) => {
      const canvas = document.createElement('canvas');
      canvas.width = 64;
      canvas.height = 64;
      const context = canvas.getContext('2d');
      context.font = font;
      context.fillStyle = '#000';
      context.fillText(text, 8, 44);
      return canvas.toDataURL();
    };
    const noGlyph = draw('\\u{10FFFD}');
    return ['📄', '📷', '📌', '📸', '⬇', '⬤'].filter((symbol) => draw(symbol) === noGlyph);`);
  assert.deepEqual(missing, []);
});
