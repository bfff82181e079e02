'use strict';
// Fetch times of the camera's byte schemes from the main page of the real
// program, against the simulated body: the median time for one live-view frame
// (kslive) and the frames per second a fetch loop reaches, and the median time
// for the latest photo (ksshot). The simulated body's photos are small (about
// 1 MB), so a photo the size a 24-megapixel body writes (10 MB) is then put in
// the same store and fetched over the same ksshot handler in the probe build
// (build/kestrane-probe): kept in a sealed memfd as the store keeps it, beside
// the way it was served before (a plain buffer copied into a memfd per fetch)
// and beside the engine's scheme path. Each is printed beside its floors: the
// page fetching the same bytes from a Blob URL (the engine's own fetch path
// without the custom scheme), the page copying them (Uint8Array.slice, averaged
// over many copies as the page's clock counts whole milliseconds) and a memcpy
// of them in node.
// Run through bench/scheme-fetch.sh.
const path = require('node:path');
const { binary, withProgram } = require('./program-session');

const probe = path.resolve(__dirname, '../build/kestrane-probe');
const FRAME_FETCHES = Number(process.env.FRAME_FETCHES || 200);
const SHOT_FETCHES = Number(process.env.SHOT_FETCHES || 25);
const LARGE_PHOTO = 10 * 1024 * 1024;
const LOOP_MS = 3000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const memcpyMs = (size, runs = 51) => {
  const source = Buffer.alloc(size, 7);
  const target = Buffer.alloc(size);
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = process.hrtime.bigint();
    source.copy(target);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
};

// Runs in the page: sequential fetches of one address, each timed from the call
// to the bytes in hand, then the page's own copy of the last bytes.
const measureInPage = `const [url, count, loopMs, done] = arguments;
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  (async () => {
    const fetchOnce = async () => {
      const start = performance.now();
      const response = await fetch(url);
      const bytes = await response.arrayBuffer();
      return { ms: performance.now() - start, bytes, status: response.status };
    };
    for (let i = 0; i < 3; i += 1) await fetchOnce();
    const times = [];
    let last;
    for (let i = 0; i < count; i += 1) {
      last = await fetchOnce();
      if (last.status !== 200) throw new Error(url + ' answered ' + last.status);
      times.push(last.ms);
    }
    const source = new Uint8Array(last.bytes);
    const copyRuns = 200;
    const copyStart = performance.now();
    for (let i = 0; i < copyRuns; i += 1) source.slice();
    const copyMs = (performance.now() - copyStart) / copyRuns;
    const blobUrl = URL.createObjectURL(new Blob([source]));
    const blobTimes = [];
    for (let i = 0; i < Math.min(count, 50); i += 1) {
      const start = performance.now();
      await (await fetch(blobUrl)).arrayBuffer();
      blobTimes.push(performance.now() - start);
    }
    URL.revokeObjectURL(blobUrl);
    let frames = 0;
    if (loopMs) {
      const end = performance.now() + loopMs;
      while (performance.now() < end) {
        await fetchOnce();
        frames += 1;
      }
    }
    return { size: source.length, fetchMs: median(times), minMs: Math.min(...times),
      copyMs, blobMs: median(blobTimes), perSecond: frames / (loopMs / 1000) };
  })().then(done, (e) => done({ error: String(e) }));`;

const invoke = (session, name, args = {}) => session.executeAsync(
  `const done = arguments[2];
   shell.invoke(arguments[0], arguments[1]).then((v) => done({ ok: v }), (e) => done({ error: e }));`,
  [name, args]);

const check = (reply, what) => {
  if (reply.error) throw new Error(`${what}: ${reply.error}`);
  return reply.ok ?? reply;
};

const fetchInPage = (session, url) => session.executeAsync(`const done = arguments[1];
  fetch(arguments[0]).then((r) => done(r.status), (e) => done(String(e)));`, [url]);

// The large photo in the probe: through the store as the camera thread keeps it,
// then as a plain buffer copied per fetch, the way ksshot served it before.
const measureLargePhoto = async (session) => {
  const stored = await fetchInPage(session, `kstest://localhost/shoot/${LARGE_PHOTO}`);
  if (stored !== 200) throw new Error(`storing the photo answered ${stored}`);
  const store = check(await session.executeAsync(measureInPage,
    ['ksshot://localhost/latest', SHOT_FETCHES, 0]), 'ksshot, 10 MB');
  const plain = check(await session.executeAsync(measureInPage,
    [`kstest://localhost/bytes/${LARGE_PHOTO}`, SHOT_FETCHES, 0]), 'plain buffer, 10 MB');
  return { store, plain };
};

(async () => {
  const { live, shot } = await withProgram(binary, {}, async (session) => {
    check(await invoke(session, 'camera_connect'), 'connect');
    check(await invoke(session, 'camera_live_view', { enabled: true }), 'live view');
    for (let ok = false, tries = 0; !ok; tries += 1) {
      if (tries === 500) throw new Error('no live-view frame came');
      ok = await session.executeAsync(`const done = arguments[0];
        fetch(shell.resourceUrl('latest', 'kslive')).then((r) => done(r.ok), () => done(false));`);
    }
    const url = (scheme) => session.execute('return shell.resourceUrl("latest", arguments[0])', [scheme]);
    const liveFrames = check(await session.executeAsync(measureInPage,
      [await url('kslive'), FRAME_FETCHES, LOOP_MS]), 'kslive');
    check(await invoke(session, 'camera_live_view', { enabled: false }), 'live view off');
    check(await invoke(session, 'camera_trigger', { delayMs: 0 }), 'shot');
    return { live: liveFrames, shot: check(await session.executeAsync(measureInPage,
      [await url('ksshot'), SHOT_FETCHES, 0]), 'ksshot') };
  });
  const shared = await withProgram(probe, {}, measureLargePhoto);
  const schemePath = await withProgram(probe, { KESTRANE_PROBE_BODIES: 'scheme' },
    measureLargePhoto);

  const line = (name, r, fetches) =>
    console.log(`${name}: ${(r.size / 1024).toFixed(0)} kB, median fetch ${r.fetchMs.toFixed(2)} ms ` +
      `(min ${r.minMs.toFixed(2)}, ${fetches} fetches); floors: Blob URL fetch ${r.blobMs.toFixed(2)} ms, ` +
      `page copy ${r.copyMs.toFixed(3)} ms, memcpy ${memcpyMs(r.size).toFixed(3)} ms`);
  line('kslive', live, FRAME_FETCHES);
  console.log(`kslive: fetch loop ${live.perSecond.toFixed(0)} frames/s over ${LOOP_MS / 1000} s`);
  line('ksshot, simulated body\'s photo', shot, SHOT_FETCHES);
  line('ksshot, 10 MB photo kept in a sealed memfd (probe)', shared.store, SHOT_FETCHES);
  line('  before: plain buffer, copied into a memfd per fetch', shared.plain, SHOT_FETCHES);
  line('  engine scheme path, photo store', schemePath.store, SHOT_FETCHES);
  line('  engine scheme path, plain buffer', schemePath.plain, SHOT_FETCHES);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
