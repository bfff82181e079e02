'use strict';
// Runs a benchmark's work on the real program (or the probe build), driven
// through WebKitWebDriver with a throw-away HOME.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Driver } = require('../tests/e2e/support/webdriver');

const binary = path.resolve(__dirname, '../build/kestrane');

// A session on `program`, given to `use`, with a private home; answers what
// `use` answers.
async function withProgram(program, extraEnv, use) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-bench-'));
  const env = { ...process.env, ...extraEnv, HOME: home, XDG_DATA_HOME: `${home}/.local/share`,
    XDG_CACHE_HOME: `${home}/.cache` };
  const driver = await Driver.start(env);
  try {
    const session = await driver.session(program);
    await session.waitFor('return document.readyState === "complete" && !!window.shell');
    await session.send('POST', '/timeouts', { script: 600000 });
    const result = await use(session);
    await session.close();
    return result;
  } finally {
    driver.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// Runs `work` on the real program and ends the process with a failure if it fails.
function inProgram(work) {
  withProgram(binary, {}, work).catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = { binary, withProgram, inProgram };
