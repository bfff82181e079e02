'use strict';

// The pixels of a decoded photo, read a rectangle at a time. A read draws just
// that rectangle of the decoded image, pixel for pixel, into a small canvas and
// reads it back, so the bytes are those a natural-size copy would give without
// that copy ever being made: at 24 megapixels the copy costs most of a second
// and a second 96 MB image.

// Read-back canvases kept in memory, not on the GPU.
export const READ_BACK = { willReadFrequently: true };
// The engines cap a canvas, and the images they draw, at this many pixels; past
// it a draw can silently draw nothing and read back blank, which would measure
// as black.
const MAX_CANVAS_AREA = 16384 * 16384;
// The most pixels one draw reads back: a larger rectangle is read in bands of
// whole rows, so the scratch canvas stays small whatever the operator drags.
const BAND_AREA = 1 << 20;

let scratch = null;

function scratchContext(w, h) {
  if (!scratch) scratch = document.createElement('canvas').getContext('2d', READ_BACK);
  const canvas = scratch.canvas;
  // Resizing clears the canvas; a reused one is cleared by hand, so a pixel
  // with alpha is never drawn over the last read.
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  } else {
    scratch.clearRect(0, 0, w, h);
  }
  return scratch;
}

function readBand(source, x, y, w, h) {
  const ctx = scratchContext(w, h);
  ctx.drawImage(source, x, y, w, h, 0, 0, w, h);
  return ctx.getImageData(0, 0, w, h);
}

function readRect(source, x, y, w, h) {
  const rows = Math.max(1, Math.floor(BAND_AREA / w));
  if (h <= rows) return readBand(source, x, y, w, h);
  const image = new ImageData(w, h);
  for (let top = 0; top < h; top += rows) {
    const band = readBand(source, x, y + top, w, Math.min(rows, h - top));
    image.data.set(band.data, top * w * 4);
  }
  return image;
}

// The photo's pixels with the one read the samplers use, getImageData, or null
// when the engine cannot draw the image. `close` lets the decoded frame go.
export function photoPixels(image) {
  const w = image.naturalWidth;
  const h = image.naturalHeight;
  if (!(w > 0 && h > 0) || w * h > MAX_CANVAS_AREA) return null;
  return {
    source: image,
    size: { w, h },
    getImageData: (x, y, rw, rh) => readRect(image, x, y, rw, rh),
    close: () => image.removeAttribute('src'),
  };
}
