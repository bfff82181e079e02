'use strict';
// How the program starts: under its own name, and without a display or its page
// extension with its own start-up failure rather than the toolkit's.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { openProgram } = require('./support/webdriver');
const { programStartedBy } = require('./support/processes');
const { makeHome, binary } = require('./support/environment');

// A display number no X server holds: each server keeps a lock file while it runs.
const unusedDisplay = () => {
  let number = 7000;
  while (fs.existsSync(`/tmp/.X${number}-lock`) || fs.existsSync(`/tmp/.X11-unix/X${number}`)) number += 1;
  return `:${number}`;
};

// On Linux the main thread's name is the process's name, and threads inherit the
// name of the thread that starts them. A thread may end while it is being read.
const threadNames = (pid) =>
  fs.readdirSync(`/proc/${pid}/task`).flatMap((task) => {
    try {
      return [fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim()];
    } catch {
      return [];
    }
  });

test('the process keeps its own name and the camera thread its own', async () => {
  const env = makeHome('thread-names');
  const session = await openProgram(env.env, binary());
  try {
    const pid = programStartedBy(session.driver.child.pid, binary());
    // The camera thread starts with the first camera command.
    assert.equal((await session.invoke('camera_connect', {})).ok.connected, true);
    assert.equal(fs.readFileSync(`/proc/${pid}/comm`, 'utf8'), 'kestrane\n');
    const found = spawnSync('pgrep', ['-x', 'kestrane'], { encoding: 'utf8' }).stdout.split('\n').map(Number);
    assert.ok(found.includes(pid), `pgrep -x kestrane finds ${pid}`);
    const names = threadNames(pid);
    assert.ok(names.includes('edsdk'), `a thread named edsdk among ${names}`);
    assert.ok(!names.includes('main'), `no thread named main among ${names}`);
  } finally {
    await session.quit();
  }
});

test('without a display the program ends with its start-up failure', () => {
  const display = unusedDisplay();
  const rows = [
    { name: 'a display no server holds', display, stderr: `cannot open display ${display}` },
    { name: 'no DISPLAY at all', display: undefined, stderr: 'cannot open display: DISPLAY is not set' },
  ];
  for (const row of rows) {
    const { env, home } = makeHome('no-display');
    const { DISPLAY, ...rest } = env;
    // A bus no one listens on: no instance an earlier test left running can take
    // the launch over.
    const launchEnv = { ...rest, DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home, 'no-bus')}` };
    if (row.display) launchEnv.DISPLAY = row.display;
    const run = spawnSync(binary(), [], { env: launchEnv, encoding: 'utf8', timeout: 60000 });
    assert.equal(run.stderr, `error while running Kestrane: ${row.stderr}\n`, row.name);
    assert.equal(run.status, 101, row.name);
  }
});

test('without its page extension the program ends with its start-up failure', () => {
  const { env, home } = makeHome('no-extension');
  // A copy of the program beside an empty extension folder, as a copied binary or a
  // broken install leaves it.
  const folder = fs.realpathSync(fs.mkdtempSync(path.join(home, 'install-')));
  fs.mkdirSync(path.join(folder, 'web-extensions'));
  const copy = path.join(folder, 'kestrane');
  fs.copyFileSync(binary(), copy);
  fs.chmodSync(copy, 0o755);
  const launchEnv = { ...env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home, 'no-bus')}` };
  const run = spawnSync(copy, [], { env: launchEnv, encoding: 'utf8', timeout: 60000 });
  const expected = path.join(folder, 'web-extensions', 'kestrane-pages.so');
  assert.equal(run.stderr, `error while running Kestrane: the page extension is missing: ${expected}\n`);
  assert.equal(run.status, 101);
});
