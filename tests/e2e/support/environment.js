'use strict';
// Each test file gets its own HOME with the XDG folders under it.
const fs = require('node:fs');
const path = require('node:path');

const APP_ID = 'app.kestrane.Kestrane';

const makeHome = (name) => {
  const home = fs.mkdtempSync(path.join(process.env.E2E_ROOT, `${name}-`));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    LAUNCH_RECORD: path.join(home, 'launches.txt'),
  };
  return {
    home,
    env,
    dataFolder: path.join(env.XDG_DATA_HOME, APP_ID),
    launches: () =>
      fs.existsSync(env.LAUNCH_RECORD)
        ? fs.readFileSync(env.LAUNCH_RECORD, 'utf8').split('\n\n').filter(Boolean).map((l) => l.split('\n'))
        : [],
  };
};

const binary = () => {
  const file = process.env.KESTRANE_BINARY;
  if (!file) throw new Error('KESTRANE_BINARY is not set: run the suite through tests/e2e/run.sh');
  return file;
};

// The shell with the program's pages and a test byte scheme, built beside the program.
const probe = () => path.join(path.dirname(binary()), 'kestrane-probe');

module.exports = { makeHome, binary, probe, APP_ID };
