'use strict';
// A start on a fresh session bus asks it for no desktop service the program does
// not use: the desktop portal, started on demand, would cost its start-up time and
// fill the terminal with its warnings.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let bus;
let env;
let session;

// A private session bus of this test's own, so no earlier test has started anything on it.
function startBus() {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    daemon.stdout.once('data', (chunk) => resolve({ daemon, address: chunk.toString().trim() }));
    daemon.once('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
}

// dbus-send prints the reply's value on its last line: "   boolean true" or "   boolean false".
const hasOwner = (name) =>
  execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', `string:${name}`],
  { env, encoding: 'utf8' }).trim().split(/\s+/).pop() === 'true';

before(async () => {
  const started = await startBus();
  bus = started.daemon;
  env = { ...makeHome('quiet-start').env, DBUS_SESSION_BUS_ADDRESS: started.address };
  session = await openProgram(env, binary());
});

after(async () => {
  await session?.quit();
  bus?.kill();
});

test('the main page loads without the desktop portal being started', async () => {
  await session.waitFor('return !!document.getElementById("aboutBtn")');
  assert.equal(hasOwner('app.kestrane.Kestrane'), true);
  assert.equal(hasOwner('org.freedesktop.portal.Desktop'), false);
});
