'use strict';
// The camera commands from a page, against the simulated body this build drives.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { openProgram } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let session;

before(async () => {
  session = await openProgram(makeHome('camera').env, binary());
});

after(() => session?.quit());

test('connect, status and disconnect reach the simulated body', async () => {
  const connected = '{"connected":true,"model":"Canon EOS Simulated","message":"","supported":true}';
  assert.equal(await session.replyText('camera_connect'), connected);
  assert.equal(await session.replyText('camera_status'), connected);
  assert.equal(await session.replyText('camera_disconnect'), 'null');
  const after = JSON.parse(await session.replyText('camera_status'));
  assert.equal(after.connected, false);
});

test('camera commands read their arguments before the camera thread is involved', async () => {
  assert.match(await session.replyText('camera_connect', []), /^!invalid arguments/);
  assert.match(await session.replyText('camera_Connect'), /^!command camera_Connect not found$/);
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
