'use strict';

// Start-up of the main page in Chromium with the mocked page API: milliseconds
// from navigation to the last step of start-up (the consent probe), over 9 loads.
// Run: node bench/page-startup.js

const { openPage, startHarness, startUpTime } = require('../tests/ui/browser/support/browser.js');

async function main() {
  const harness = await startHarness();
  try {
    const samples = [];
    for (let i = 0; i < 9; i++) {
      const { context, page } = await openPage(harness);
      samples.push(await startUpTime(page));
      await context.close();
    }
    samples.sort((a, b) => a - b);
    console.log(`page start-up ms: median ${samples[4].toFixed(1)}, ` +
      `min ${samples[0].toFixed(1)}, max ${samples[8].toFixed(1)}`);
  } finally {
    await harness.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
