'use strict';
// Body hand-over from the program to its pages: for each size (a 404 body, a live
// frame, a photo, a 5K display frame), the median time from a page's fetch of a
// byte-scheme address to the bytes in an ArrayBuffer, in the program's shell
// (build/kestrane-probe) by each path, and the floors from build/bench/bare-fetch.
// The engine rounds the page's clock to whole milliseconds, so the mean over the
// whole series is given as well. Run through bench/bulk_bodies.sh.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Driver } = require('../tests/e2e/support/webdriver');

const CASES = [
  { label: '10 B (a 404 body)', size: 10, runs: 40 },
  { label: '200 kB live frame', size: 200 * 1024, runs: 40 },
  { label: '10 MB photo', size: 10 * 1024 * 1024, runs: 9 },
  { label: '59 MB 5K frame', size: 5120 * 2880 * 4, runs: 5 },
];
// How the probe runs, and where its store keeps the body.
const PATHS = [
  { label: 'scheme path', bodies: 'scheme', store: 'bytes' },
  { label: 'shared memory, body in a plain buffer', bodies: 'shared', store: 'bytes' },
  { label: 'shared memory, body kept in a sealed memfd', bodies: 'shared', store: 'sealed' },
];
const build = path.resolve(__dirname, '../build');

const measureInPage = `
  const [url, size, runs, done] = arguments;
  (async () => {
    const once = async () => {
      const start = performance.now();
      const body = await (await fetch(url)).arrayBuffer();
      const ms = performance.now() - start;
      if (body.byteLength !== size) throw new Error('got ' + body.byteLength + ' bytes');
      return ms;
    };
    await once();
    const times = [];
    const start = performance.now();
    for (let i = 0; i < runs; i += 1) times.push(await once());
    const mean = (performance.now() - start) / runs;
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(times.length / 2)], mean };
  })().then(done, (error) => done('failed: ' + error));`;

const measureProgram = async (bodies, stores) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/.local/share`,
    XDG_CACHE_HOME: `${home}/.cache`, KESTRANE_PROBE_BODIES: bodies };
  const driver = await Driver.start(env);
  try {
    const session = await driver.session(path.join(build, 'kestrane-probe'));
    await session.waitFor('return document.readyState === "complete" && !!window.shell');
    await session.send('POST', '/timeouts', { script: 600000 });
    const medians = {};
    for (const store of stores) {
      medians[store] = [];
      for (const { size, runs } of CASES) {
        const url = `kstest://localhost/${store}/${size}`;
        medians[store].push(await session.executeAsync(measureInPage, [url, size, runs]));
      }
    }
    await session.close();
    return medians;
  } finally {
    driver.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
};

const floors = () =>
  execFileSync(path.join(build, 'bench/bare-fetch'), CASES.map((c) => `${c.size}:${c.runs}`),
    { encoding: 'utf8' }).trim().split('\n').map((line) => JSON.parse(line));

const ms = (value) => (typeof value === 'number' ? `${value.toFixed(value < 1 ? 3 : value < 10 ? 2 : 1)} ms` : String(value));
const series = (value) =>
  typeof value === 'object' ? `${ms(value.median)} (mean ${ms(value.mean)})` : String(value);

(async () => {
  const floor = floors();
  const byMode = {};
  for (const bodies of new Set(PATHS.map((p) => p.bodies))) {
    byMode[bodies] = await measureProgram(bodies,
      PATHS.filter((p) => p.bodies === bodies).map((p) => p.store));
  }
  CASES.forEach((c, i) => {
    console.log(`${c.label} (${c.size} bytes, median of ${c.runs}):`);
    console.log(`  memcpy ${ms(floor[i].memcpy_ms)}, into fresh memory ` +
      `${ms(floor[i].memcpy_fresh_ms)}`);
    console.log(`  bare WebKitGTK window, custom scheme: ${series(floor[i].bare)}`);
    for (const p of PATHS) {
      console.log(`  program, ${p.label}: ${series(byMode[p.bodies][p.store][i])}`);
    }
  });
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
