'use strict';
// The eyedropper's overlay: shows one display's frozen frame, follows the pointer
// with a loupe and a readout, and ends the pick with a click (the sampled colour),
// Esc or a right click (cancelled). Closing the overlays is the native side's job.
(() => {
  const LOUPE_SRC_POINTS = 37; // the loupe's field of view in logical points
  const LOUPE_PX = 148; // its size in layout pixels, as in the style sheet
  const LOUPE_GAP = 22;
  const READOUT_GAP = 6;
  const CLIP_LEVEL = 250;

  const shot = document.getElementById('shot');
  const loupe = document.getElementById('loupe');
  const readout = document.getElementById('readout');
  const hint = document.getElementById('hint');
  const swatch = document.createElement('span');
  swatch.id = 'swatch';
  readout.append(swatch);

  // Pixels are read on every move: keep the large backing store in software.
  const shotCtx = shot.getContext('2d', { willReadFrequently: true });
  const loupeCtx = loupe.getContext('2d');
  loupeCtx.imageSmoothingEnabled = false;

  const frameId = Number(new URLSearchParams(location.search).get('frame'));
  let natW = 0;
  let natH = 0;
  let scaleFactor = 1;
  let samplePoints = 1;
  let sampleDev = 1;
  let loupeSrc = LOUPE_SRC_POINTS;
  let ready = false;
  let done = false;

  const ignore = () => {};
  const api = {
    meta: () => window.shell.invoke('get_frame_meta', { id: frameId }),
    done: (result) => window.shell.invoke('finish_pick', { result }).catch(ignore),
    cancel: () => window.shell.invoke('cancel_pick').catch(ignore),
  };

  const clamp = (value, low, high) => Math.min(Math.max(value, low), high);
  // Halves go up: 4.5 becomes 5.
  const roundHalfUp = (value) => Math.floor(value + 0.5);

  async function init() {
    const meta = await api.meta().catch(() => null);
    if (!meta) {
      api.cancel();
      return;
    }
    natW = meta.width;
    natH = meta.height;
    scaleFactor = meta.scaleFactor > 0 ? meta.scaleFactor : 1;
    // The sample size is chosen in points; in device pixels it covers the same patch
    // of screen at every display scale.
    samplePoints = Math.max(1, meta.sampleSize || 1);
    sampleDev = Math.max(1, roundHalfUp(samplePoints * scaleFactor));
    loupeSrc = Math.max(8, roundHalfUp(LOUPE_SRC_POINTS * scaleFactor));

    shot.width = natW;
    shot.height = natH;
    const side = Math.round(LOUPE_PX * (window.devicePixelRatio || 1));
    loupe.width = side;
    loupe.height = side;
    loupeCtx.imageSmoothingEnabled = false; // a resized canvas forgets it

    const response = await fetch(window.shell.resourceUrl(String(frameId), 'ksframe'));
    if (!response.ok) {
      api.cancel();
      return;
    }
    const bytes = await response.arrayBuffer();
    const length = natW * natH * 4;
    if (bytes.byteLength < length) {
      api.cancel();
      return;
    }
    shotCtx.putImageData(new ImageData(new Uint8ClampedArray(bytes, 0, length), natW, natH), 0, 0);
    hint.textContent = `Click to sample ${samplePoints}×${samplePoints}  ·  Esc or right-click to cancel`;
    ready = true;
  }

  // The engine names the pointer's whole CSS pixel, which at a window scale of 2 is
  // a whole point: mapped from its centre, the pointer lands inside that point
  // rather than on its top-left device pixel, so a block is centred on the point.
  // Multiplies before it divides: (x / width) * natW lands one pixel short for
  // about one pointer position in twenty (707 / 1200 * 1200 is 706.99…).
  function toImagePixel(event) {
    const rect = shot.getBoundingClientRect();
    const x = Math.floor(event.clientX) + 0.5;
    const y = Math.floor(event.clientY) + 0.5;
    const px = Math.floor(((x - rect.left) * natW) / rect.width);
    const py = Math.floor(((y - rect.top) * natH) / rect.height);
    return { px: clamp(px, 0, natW - 1), py: clamp(py, 0, natH - 1) };
  }

  // The unrounded mean of a sampleDev-square block around (px, py), shifted inside
  // at the left and top edges and cut short at the right and bottom ones.
  function sampleBlock(px, py) {
    const half = Math.floor(sampleDev / 2);
    const sx = clamp(px - half, 0, natW - 1);
    const sy = clamp(py - half, 0, natH - 1);
    const width = Math.min(sampleDev, natW - sx);
    const height = Math.min(sampleDev, natH - sy);
    const data = shotCtx.getImageData(sx, sy, width, height).data;
    let r = 0;
    let g = 0;
    let b = 0;
    let clipped = false;
    for (let i = 0; i < data.length; i += 4) {
      r += data[i];
      g += data[i + 1];
      b += data[i + 2];
      clipped ||= data[i] >= CLIP_LEVEL || data[i + 1] >= CLIP_LEVEL || data[i + 2] >= CLIP_LEVEL;
    }
    const count = width * height;
    return {
      r: r / count,
      g: g / count,
      b: b / count,
      clipped,
      samplePoints,
      sampleDevicePx: sampleDev,
      display: frameId,
    };
  }

  function drawLoupe(px, py) {
    const side = loupe.width;
    loupeCtx.clearRect(0, 0, side, loupe.height);
    const half = Math.floor(loupeSrc / 2);
    loupeCtx.drawImage(shot, px - half, py - half, loupeSrc, loupeSrc, 0, 0, side, loupe.height);

    const scale = side / loupeSrc;
    const block = Math.max(2, sampleDev * scale);
    const centre = side / 2;
    loupeCtx.lineWidth = 1;
    loupeCtx.strokeStyle = '#00e0ff';
    loupeCtx.strokeRect(centre - block / 2, centre - block / 2, block, block);
    loupeCtx.strokeStyle = 'rgba(255,255,255,.6)';
    loupeCtx.beginPath();
    loupeCtx.moveTo(centre, 0);
    loupeCtx.lineTo(centre, loupe.height);
    loupeCtx.moveTo(0, centre);
    loupeCtx.lineTo(side, centre);
    loupeCtx.stroke();
  }

  function positionNearCursor(event) {
    let left = event.clientX + LOUPE_GAP;
    let top = event.clientY + LOUPE_GAP;
    if (left + LOUPE_PX > window.innerWidth) left = event.clientX - LOUPE_GAP - LOUPE_PX;
    if (top + LOUPE_PX > window.innerHeight) top = event.clientY - LOUPE_GAP - LOUPE_PX;
    loupe.style.left = `${left}px`;
    loupe.style.top = `${top}px`;
    readout.style.left = `${left}px`;
    readout.style.top = `${top + LOUPE_PX + READOUT_GAP}px`;
  }

  function areaText() {
    const n = samplePoints;
    if (sampleDev === samplePoints) return `${n}×${n}`;
    return `${n}×${n} pt (${sampleDev}×${sampleDev} px)`;
  }

  function onMove(event) {
    if (!ready || done) return;
    const { px, py } = toImagePixel(event);
    const sample = sampleBlock(px, py);
    drawLoupe(px, py);
    positionNearCursor(event);
    const [ri, gi, bi] = [sample.r, sample.g, sample.b].map(roundHalfUp);
    readout.textContent = '';
    swatch.style.background = `rgb(${ri},${gi},${bi})`;
    readout.append(swatch, `RGB ${ri}, ${gi}, ${bi} · ${areaText()}`);
  }

  function onClick(event) {
    if (!ready || done) return;
    done = true;
    const { px, py } = toImagePixel(event);
    api.done(sampleBlock(px, py));
  }

  document.addEventListener('mousemove', onMove);
  document.addEventListener('mousedown', (event) => {
    if (event.button === 2) api.cancel();
    else onClick(event);
  });
  document.addEventListener('contextmenu', (event) => event.preventDefault());
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') api.cancel();
  });

  // A fetch that fails outright leaves the overlay black; Esc still ends the pick.
  init().catch(ignore);
})();
