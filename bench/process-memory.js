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

// The peak and the present resident memory, in KiB, of the program's web
// process (the one that runs its pages).
const webProcessMemory = (driverPid, binary) => {
  const web = descendantsOf(programStartedBy(driverPid, binary))
    .find((pid) => fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'));
  if (!web) throw new Error('the program has no web process');
  return { peak: peakKiB(web), now: statusKiB(web, 'VmRSS') };
};

module.exports = { peakKiB, webProcessMemory };
