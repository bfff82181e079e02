'use strict';
// The camera commands from a page, against the simulated body this build drives.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { Driver } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let driver;
let session;

before(async () => {
  driver = await Driver.start(makeHome('camera').env);
  session = await driver.session(binary());
  await session.waitFor('return document.readyState === "complete" && !!window.shell');
});

after(async () => {
  await session?.close().catch(() => {});
  driver?.stop();
});

const replyText = (name, args = {}) =>
  session.executeAsync(
    `const done = arguments[2];
     shell.invoke(arguments[0], arguments[1]).then((v) => done(JSON.stringify(v)), (e) => done('!' + e));`,
    [name, args],
  );

test('connect, status and disconnect reach the simulated body', async () => {
  const connected = '{"connected":true,"model":"Canon EOS Simulated","message":"","supported":true}';
  assert.equal(await replyText('camera_connect'), connected);
  assert.equal(await replyText('camera_status'), connected);
  assert.equal(await replyText('camera_disconnect'), 'null');
  const after = JSON.parse(await replyText('camera_status'));
  assert.equal(after.connected, false);
});

test('camera commands read their arguments before the camera thread is involved', async () => {
  assert.match(await replyText('camera_connect', []), /^!invalid arguments/);
  assert.match(await replyText('camera_Connect'), /^!command camera_Connect not found$/);
});

test('many commands at once each get their reply', async () => {
  const replies = await session.executeAsync(`const done = arguments[0];
    const calls = [];
    for (let i = 0; i < 40; i += 1) {
      calls.push(shell.invoke(i % 2 ? 'camera_status' : 'camera_connect').then(() => 'ok', String));
    }
    Promise.all(calls).then(done);`);
  assert.equal(replies.length, 40);
  assert.ok(replies.every((r) => r === 'ok'), JSON.stringify(replies));
});
