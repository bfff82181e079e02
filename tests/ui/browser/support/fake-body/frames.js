'use strict';

import { buildExifJpeg, processingInfo, shotInfo } from '../../../unit/fixtures/exif-jpeg.js';

// Real JPEG files made by the browser's own encoder, so the page decodes and
// draws them exactly as it would a camera's. Encoding a large photo takes a
// while, so each picture is made once per page.
const encoded = new Map();

function paint(ctx, picture) {
  const { width, height, rgb, card } = picture;
  ctx.fillStyle = `rgb(${rgb.join(',')})`;
  ctx.fillRect(0, 0, width, height);
  if (!card) return;
  ctx.fillStyle = `rgb(${card.rgb.join(',')})`;
  ctx.fillRect(card.x * width, card.y * height, card.w * width, card.h * height);
}

export function encodeJpeg(picture) {
  const key = JSON.stringify(picture);
  if (!encoded.has(key)) {
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    paint(canvas.getContext('2d'), picture);
    const bytes = canvas
      .convertToBlob({ type: 'image/jpeg', quality: 1 })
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
