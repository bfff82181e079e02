'use strict';
// Runs a benchmark's work on the real program, driven through WebKitWebDriver
// with a throw-away HOME, and ends the process with a failure if the work fails.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Driver } = require('../tests/e2e/support/webdriver');

const binary = path.resolve(__dirname, '../build/kestrane');

function inProgram(work) {
  (async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-bench-'));
    const driver = await Driver.start({ ...process.env, HOME: home, XDG_DATA_HOME: `${home}/.local/share` });
    try {
      const session = await driver.session(binary);
      await session.waitFor('return document.readyState === "complete" && !!window.shell');
      await work(session);
      await session.close();
    } finally {
      driver.stop();
      fs.rmSync(home, { recursive: true, force: true });
    }
  })().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = { inProgram };
