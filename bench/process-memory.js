'use strict';
// Memory of the processes a benchmark run started, read from /proc: the
// program the driver started and the web processes under it.
const fs = require('node:fs');
const { descendantsOf, programStartedBy } = require('../tests/e2e/support/processes');

const statusKiB = (pid, field) => {
  const match = new RegExp(`${field}:\\s+(\\d+)`).exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return match ? Number(match[1]) : 0;
};

const peakKiB = (pid) => statusKiB(pid, 'VmHWM');

// The web process under `program`: the one that runs its pages.
const webProcessOf = (program) => {
  const web = descendantsOf(program)
    .find((pid) => fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'));
  if (!web) throw new Error('the program has no web process');
  return web;
};

const residentKiB = (pid) => statusKiB(pid, 'VmRSS');

// The peak and the present resident memory, in KiB, of the program's web process.
const webProcessMemory = (driverPid, binary) => {
  const web = webProcessOf(programStartedBy(driverPid, binary));
  return { peak: peakKiB(web), now: residentKiB(web) };
};

module.exports = { peakKiB, residentKiB, webProcessOf, webProcessMemory };
