'use strict';
// Start-up time and memory of the real program: for several runs, the time from
// the process's exec to the main page's load event, and peak resident memory of
// the program and of its web processes. Run through bench/startup.sh.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Driver } = require('../tests/e2e/support/webdriver');

const RUNS = Number(process.env.RUNS || 7);
const binary = path.resolve(__dirname, '../build/kestrane');
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const bootEpochMs = Date.now() - os.uptime() * 1000;

const startEpochMs = (pid) => {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return bootEpochMs + (Number(fields[19]) / ticksPerSecond) * 1000;
};

const peakKiB = (pid) => {
  const match = /VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return match ? Number(match[1]) : 0;
};

const pidsOf = (pattern) =>
  execFileSync('pgrep', ['-f', pattern], { encoding: 'utf8' }).trim().split('\n').map(Number);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const oneRun = async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/.local/share` };
  const driver = await Driver.start(env);
  try {
    const session = await driver.session(binary);
    const loadEnd = await session.executeAsync(`const done = arguments[0];
      const report = () => done(performance.timing.loadEventEnd);
      if (performance.timing.loadEventEnd) report(); else addEventListener('load', () => setTimeout(report));`);
    const [pid] = pidsOf(`^${binary}`);
    const program = peakKiB(pid);
    const web = pidsOf('WebKit(Web|Network)Process').reduce((sum, p) => sum + peakKiB(p), 0);
    const result = { ms: loadEnd - startEpochMs(pid), program, web };
    await session.close();
    return result;
  } finally {
    driver.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
};

(async () => {
  const runs = [];
  for (let i = 0; i < RUNS; i += 1) runs.push(await oneRun());
  const ms = runs.map((r) => r.ms);
  console.log(`runs: ${RUNS}`);
  console.log(`exec to load event: median ${median(ms).toFixed(0)} ms ` +
    `(min ${Math.min(...ms).toFixed(0)}, max ${Math.max(...ms).toFixed(0)})`);
  console.log(`peak RSS, program: median ${(median(runs.map((r) => r.program)) / 1024).toFixed(1)} MiB`);
  console.log(`peak RSS, program + web processes: median ` +
    `${(median(runs.map((r) => r.program + r.web)) / 1024).toFixed(1)} MiB`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
