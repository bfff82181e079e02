'use strict';
// The page's text must look as the system draws it: its symbols from a real font,
// and its UI text in the family the system gives `system-ui`.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

// A user font setting that gives `system-ui` a family no generic would pick.
const SERIF_UI = `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="strong">
    <family>system-ui</family>
    <prefer><family>DejaVu Serif</family></prefer>
  </alias>
</fontconfig>
`;

// One program at a time: a second would only bring the first one's window back.
const open = async (t, env) => {
  const session = await openProgram(env, binary());
  t.after(() => session.quit());
  return session;
};

test('the page symbols render with a real font', async (t) => {
  const session = await open(t, makeHome('fonts').env);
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

test('the shell names the system-ui family, and the page text is drawn in it', async (t) => {
  const { env } = makeHome('fonts-serif');
  fs.mkdirSync(path.join(env.XDG_CONFIG_HOME, 'fontconfig'), { recursive: true });
  fs.writeFileSync(path.join(env.XDG_CONFIG_HOME, 'fontconfig', 'fonts.conf'), SERIF_UI);
  const session = await open(t, env);
  const widths = await session.execute(`
    const widthIn = (family) => {
      const span = document.createElement('span');
      span.style.font = '14px ' + family;
      span.style.position = 'absolute';
      span.textContent = 'Shoot & sample — the quick brown fox 0123456789';
      document.body.append(span);
      const width = span.getBoundingClientRect().width;
      span.remove();
      return width;
    };
    const root = getComputedStyle(document.documentElement);
    return {
      named: root.getPropertyValue('--system-font').trim(),
      page: widthIn(root.getPropertyValue('--font-ui')),
      systemUi: widthIn('system-ui'),
      serif: widthIn('"DejaVu Serif"'),
      sans: widthIn('sans-serif'),
    };`);
  assert.equal(widths.named, '"DejaVu Serif"');
  assert.notEqual(widths.serif, widths.sans);
  assert.equal(widths.systemUi, widths.serif);
  assert.equal(widths.page, widths.systemUi);
});
