'use strict';
// Start-up time and memory of the real program beside a bare WebKitGTK window:
// for several runs of each, the time from the process's exec to its page's load
// event and to its first paint, and peak resident memory of the process and of
// the processes it started.
// Run through bench/startup.sh.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Driver } = require('../tests/e2e/support/webdriver');
const { peakKiB } = require('./process-memory');
const { descendantsOf, programStartedBy } = require('../tests/e2e/support/processes');

const RUNS = Number(process.env.RUNS || 7);
const programs = {
  kestrane: path.resolve(__dirname, '../build/kestrane'),
  bare: path.resolve(__dirname, '../build/bench-bare-window'),
};
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const bootEpochMs = Date.now() - os.uptime() * 1000;

const startEpochMs = (pid) => {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return bootEpochMs + (Number(fields[19]) / ticksPerSecond) * 1000;
};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const alive = (pid) => {
  try {
    return !/^\S+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
};

// A run that starts while the last one's processes are still exiting starts
// slower, by 100 ms and more: each run waits until they have all gone.
const allExited = async (pids) => {
  const deadline = Date.now() + 10_000;
  while (pids.some(alive)) {
    if (Date.now() > deadline) throw new Error(`processes ${pids.filter(alive)} did not exit`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
};

const oneRun = async (binary) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/.local/share` };
  const driver = await Driver.start(env);
  let started = [driver.child.pid];
  try {
    const session = await driver.session(binary);
    // Epoch times of the navigation's start, the load event's end and the first
    // paint, which may come before the load event or after it.
    const times = await session.executeAsync(`const done = arguments[0];
      const report = () => new PerformanceObserver((list, observer) => {
        const paint = list.getEntriesByName('first-contentful-paint')[0];
        if (!paint) return;
        observer.disconnect();
        const { navigationStart, loadEventEnd } = performance.timing;
        done([navigationStart, loadEventEnd, performance.timeOrigin + paint.startTime]);
      }).observe({ type: 'paint', buffered: true });
      if (performance.timing.loadEventEnd) report(); else addEventListener('load', () => setTimeout(report));`);
    const pid = programStartedBy(driver.child.pid, binary);
    const program = peakKiB(pid);
    const web = descendantsOf(pid).reduce((sum, p) => sum + peakKiB(p), 0);
    const [navigation, load, paint] = times;
    const exec = startEpochMs(pid);
    const result = { load: load - exec, page: load - navigation, paint: paint - exec, program, web };
    started = [...started, pid, ...descendantsOf(pid)];
    await session.close();
    return result;
  } finally {
    driver.stop();
    await allExited(started);
    fs.rmSync(home, { recursive: true, force: true });
  }
};

const report = (name, runs) => {
  const load = runs.map((r) => r.load);
  console.log(`${name}: exec to load event: median ${median(load).toFixed(0)} ms ` +
    `(min ${Math.min(...load).toFixed(0)}, max ${Math.max(...load).toFixed(0)}), of which ` +
    `navigation to load event ${median(runs.map((r) => r.page)).toFixed(0)} ms; exec to first ` +
    `paint: median ${median(runs.map((r) => r.paint)).toFixed(0)} ms; peak RSS ` +
    `${(median(runs.map((r) => r.program)) / 1024).toFixed(1)} MiB, with its web processes ` +
    `${(median(runs.map((r) => r.program + r.web)) / 1024).toFixed(1)} MiB`);
  return { load: median(load), paint: median(runs.map((r) => r.paint)) };
};

(async () => {
  const runs = { kestrane: [], bare: [] };
  // Interleaved, so a busy moment on the machine weighs on both alike.
  for (let i = 0; i < RUNS; i += 1) {
    for (const [name, binary] of Object.entries(programs)) runs[name].push(await oneRun(binary));
  }
  console.log(`runs: ${RUNS} each`);
  const kestrane = report('Kestrane', runs.kestrane);
  const bare = report('bare WebKitGTK window', runs.bare);
  console.log(`ratio Kestrane / bare window: load event ${(kestrane.load / bare.load).toFixed(2)}, ` +
    `first paint ${(kestrane.paint / bare.paint).toFixed(2)}`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
