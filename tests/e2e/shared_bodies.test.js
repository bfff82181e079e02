'use strict';
// A page's fetch of a byte scheme gets the same answer whether the body comes
// through shared memory or through the engine's scheme path: status, reason,
// visible headers, address, failures and every byte. The probe build serves the
// test scheme "kstest"; it runs once with shared memory and once without.
const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { openProgram } = require('./support/webdriver');
const { makeHome, probe } = require('./support/environment');

const FRAME_5K = 5120 * 2880 * 4;
const SIZES = [0, 1, 200 * 1024, 10 * 1024 * 1024, FRAME_5K];

// [what, script expression giving the fetch's promise, taken through shared memory]
const FETCHES = [
  ...SIZES.map((size) => [`${size} bytes`, `fetch('kstest://localhost/bytes/${size}')`, true]),
  ...SIZES.map((size) => [`${size} bytes kept sealed`, `fetch('kstest://localhost/sealed/${size}')`, true]),
  ['a 404 with a body', `fetch(shell.resourceUrl('missing', 'kstest'))`, true],
  ['a 404 allowing no origin', `fetch('kstest://localhost/bare')`, false],
  ['an unknown path', `fetch('kstest://localhost/nothing/here')`, true],
  ['query and fragment', `fetch('kstest://localhost/echo/a%20b?x=1#frag')`, true],
  ['characters the address escapes', `fetch('kstest://localhost/echo/ä b/x|y^z[1]/%zz')`, true],
  ['dot segments', `fetch('kstest://localhost/echo/a/../b//c')`, true],
  ['headers hidden and shown', `fetch('kstest://localhost/headers')`, true],
  ['headers exposed by the answer', `fetch('kstest://localhost/exposed')`, false],
  ['a status without a body', `fetch('kstest://localhost/no-content')`, false],
  ['an unusual status', `fetch('kstest://localhost/teapot')`, false],
  ['a URL object', `fetch(new URL('kstest://localhost/echo/url'))`, true],
  ['a plain GET with options', `fetch('kstest://localhost/echo/get', { method: 'get', cache: 'no-store' })`, true],
  ['a Request', `fetch(new Request('kstest://localhost/echo/request'))`, false],
  ['a POST', `fetch('kstest://localhost/echo/post', { method: 'POST', body: 'x' })`, false],
  ['the page origin', `fetch('kestrane://localhost/index.html')`, false],
];

// Runs every fetch in the page and describes what the page saw, counting the
// answers that came through shared memory.
const observe = `
  const [fetches, done] = arguments;
  const offered = typeof window.__kestraneFetchBody === 'function';
  let served = 0;
  if (offered) {
    const fetchBody = window.__kestraneFetchBody;
    Object.defineProperty(window, '__kestraneFetchBody', { configurable: true,
      value: (address, reply) => fetchBody(address, (view, body) => {
        if (view) served += 1;
        reply(view, body);
      }) });
  }
  const hex = async (buffer) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', buffer))]
    .map((b) => b.toString(16).padStart(2, '0')).join('');
  const describe = async (response) => {
    const body = await response.arrayBuffer();
    return { status: response.status, statusText: response.statusText, ok: response.ok,
      type: response.type, url: response.url, redirected: response.redirected,
      headers: [...response.headers], bodyUsed: response.bodyUsed, length: body.byteLength,
      sha256: await hex(body),
      text: body.byteLength < 200 ? new TextDecoder().decode(body) : null };
  };
  (async () => {
    const seen = [];
    for (const [what, expression] of fetches) {
      const before = served;
      let outcome;
      try {
        outcome = await describe(await eval(expression));
      } catch (error) {
        outcome = { error: error.name + ': ' + error.message };
      }
      seen.push({ what, outcome, shared: served > before });
    }
    const frame = document.createElement('iframe');
    document.body.append(frame);
    const inFrame = typeof frame.contentWindow.__kestraneFetchBody;
    frame.remove();
    return { offered, inFrame, seen };
  })().then(done, (error) => done({ failed: String(error) }));`;

const observeProgram = async (bodies) => {
  const session = await openProgram({ ...makeHome(`bodies-${bodies}`).env,
    KESTRANE_PROBE_BODIES: bodies }, probe());
  try {
    await session.send('POST', '/timeouts', { script: 120000 });
    return await session.executeAsync(observe, [FETCHES.map(([what, expression]) => [what, expression])]);
  } finally {
    await session.quit();
  }
};

const pattern = (size) => {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i += 1) bytes[i] = (i * 131 + Math.floor(i / 65536)) & 0xff;
  return bytes;
};

let shared;
let scheme;

before(async () => {
  shared = await observeProgram('shared');
  scheme = await observeProgram('scheme');
});

test('the shared path is offered to the main page only, and only when switched on', () => {
  assert.equal(shared.offered, true);
  assert.equal(shared.inFrame, 'undefined');
  assert.equal(scheme.offered, false);
});

test('every fetch looks the same to the page on both paths', () => {
  assert.equal(shared.seen.length, FETCHES.length);
  shared.seen.forEach((seen, i) => assert.deepEqual(seen.outcome, scheme.seen[i].outcome, seen.what));
});

test('bodies arrive byte for byte', () => {
  for (const size of SIZES) {
    const expected = crypto.createHash('sha256').update(pattern(size)).digest('hex');
    for (const what of [`${size} bytes`, `${size} bytes kept sealed`]) {
      const { outcome } = shared.seen.find((seen) => seen.what === what);
      assert.equal(outcome.length, size, what);
      assert.equal(outcome.sha256, expected, what);
    }
  }
});

test('the answers a page relies on are as the handlers give them', () => {
  const outcome = (what) => shared.seen.find((seen) => seen.what === what).outcome;
  assert.deepEqual(outcome('a 404 with a body'), {
    status: 404, statusText: 'Not Found', ok: false, type: 'cors',
    url: 'kstest://localhost/missing', redirected: false, headers: [], bodyUsed: true,
    length: 10, sha256: crypto.createHash('sha256').update('no capture').digest('hex'),
    text: 'no capture',
  });
  assert.match(outcome('a 404 allowing no origin').error, /^TypeError: /);
  assert.deepEqual(outcome(`${FRAME_5K} bytes`).headers,
    [['cache-control', 'no-store'], ['content-type', 'application/octet-stream']]);
  assert.equal(outcome('query and fragment').text,
    'kstest://localhost/echo/a%20b?x=1#frag\n/echo/a%20b');
  assert.equal(outcome('query and fragment').url, 'kstest://localhost/echo/a%20b?x=1');
});

test('shared memory carries what it can reproduce, and the scheme path the rest', () => {
  const taken = shared.seen.map(({ what, shared: viaShared }) => [what, viaShared]);
  assert.deepEqual(taken, FETCHES.map(([what, , viaShared]) => [what, viaShared]));
  assert.ok(scheme.seen.every((seen) => !seen.shared));
});
