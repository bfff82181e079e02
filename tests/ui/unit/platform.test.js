'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const KSPlatform = require('../../../ui/platform.js');

test('guessOs reads client hints first, then the platform, then the user agent', () => {
  const cases = [
    [{ userAgentData: { platform: 'macOS' }, platform: 'Win32' }, 'macos'],
    [{ userAgentData: { platform: '' }, platform: 'Win32' }, 'windows'],
    [{ platform: 'iPad' }, 'macos'],
    [{ platform: 'Linux x86_64', userAgent: 'Windows' }, 'other'],
    [{ platform: '', userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)' }, 'windows'],
    [{ platform: '', userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)' }, 'macos'],
    [{}, 'other'],
    [undefined, 'other'],
  ];
  for (const [nav, os] of cases) assert.equal(KSPlatform.guessOs(nav), os, JSON.stringify(nav));
});

test('apply maps unknown systems to "other" and sets the key names', () => {
  const cases = [
    ['linux', { os: 'other', isMac: false, mod: 'Ctrl', enter: 'Enter' }],
    ['windows', { os: 'windows', isMac: false, mod: 'Ctrl', enter: 'Enter' }],
    ['macos', { os: 'macos', isMac: true, mod: '⌘', enter: 'Return' }],
  ];
  for (const [os, expected] of cases) {
    const { os: got, isMac, mod, enter } = KSPlatform.apply(os);
    assert.deepEqual({ os: got, isMac, mod, enter }, expected);
  }
});

test('facts are taken as booleans only when given', () => {
  KSPlatform.apply('linux', { nativeMenu: 1, windowEffect: '' });
  assert.equal(KSPlatform.nativeMenu, true);
  assert.equal(KSPlatform.windowEffect, false);
  KSPlatform.apply('windows');
  assert.equal(KSPlatform.nativeMenu, true);
  KSPlatform.apply('linux', { nativeMenu: false, windowEffect: false });
});

test('ready settles with the record even without a shell', async () => {
  assert.equal(await KSPlatform.ready, KSPlatform);
});
