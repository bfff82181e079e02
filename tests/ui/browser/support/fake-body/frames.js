'use strict';

import { buildExifJpeg, processingInfo, shotInfo } from '../../../unit/fixtures/exif-jpeg.js';

// Real JPEG files made by the browser's own encoder, so the page decodes and
// draws them exactly as it would a camera's. Encoding a large photo takes a
// while, so each picture is made once per page.
const encoded = new Map();

// Sensor-like grain, so a frame compresses about as a camera's does.
function addGrain(ctx, width, height, amount) {
  const image = ctx.getImageData(0, 0, width, height);
  let seed = 1;
  for (let i = 0; i < image.data.length; i += 1) {
    if (i % 4 === 3) continue;
    seed = (seed * 1103515245 + 12345) >>> 0;
    image.data[i] += ((seed >>> 16) % (2 * amount + 1)) - amount;
  }
  ctx.putImageData(image, 0, 0);
}

function paint(ctx, picture) {
  const { width, height, rgb, card, grain } = picture;
  ctx.fillStyle = `rgb(${rgb.join(',')})`;
  ctx.fillRect(0, 0, width, height);
  if (card) {
    ctx.fillStyle = `rgb(${card.rgb.join(',')})`;
    ctx.fillRect(card.x * width, card.y * height, card.w * width, card.h * height);
  }
  if (grain) addGrain(ctx, width, height, grain);
}
export function encodeJpeg(picture) {
  const key = JSON.stringify(picture);
  if (!encoded.has(key)) {
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    paint(canvas.getContext('2d'), picture);
    const bytes = canvas
      .convertToBlob({ type: 'image/jpeg', quality: picture.quality ?? 1 })
      .then((blob) => blob.arrayBuffer())
      .then((buffer) => new Uint8Array(buffer));
    encoded.set(key, bytes);
  }
  return encoded.get(key);
}

// What the photo records is what the body was really set to when it fired,
// which is exactly what the page's shot check reads back.
export async function photoWithExif(picture, recorded) {
  const image = await encodeJpeg(picture);
  return buildExifJpeg({
    image,
    iso: recorded.iso,
    shotInfo: shotInfo({ mode: recorded.mode }),
    processingInfo: processingInfo({
      kelvin: recorded.kelvin,
      shiftAb: recorded.shiftAb,
      shiftGm: recorded.shiftGm,
    }),
  });
}
