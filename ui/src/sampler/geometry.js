'use strict';

// The photo frame's geometry, free of the page: which window of the natural
// image is on screen, where a pointer lands in it, how zoom, pan and pinch move
// it, and when a kept selection still fits a new image.

export const MAX_ZOOM = 16;
export const MAX_BACKING_WIDTH = 1100;
// Under this many canvas pixels on both axes a press-and-release is a click.
export const CLICK_SLOP_PX = 4;
const ZOOM_EPSILON = 1e-6;
const ASPECT_TOLERANCE = 0.01;

export function clamp(value, lo, hi) {
  return Math.min(hi, Math.max(lo, value));
}

export function clampZoom(zoom) {
  return clamp(zoom, 1, MAX_ZOOM);
}

// The part of the W × H image on screen, kept inside the image so a pan never
// runs past an edge.
export function viewWindow(size, view) {
  const sw = size.w / view.zoom;
  const sh = size.h / view.zoom;
  return {
    sx: clamp(view.cx * size.w - sw / 2, 0, size.w - sw),
    sy: clamp(view.cy * size.h - sh / 2, 0, size.h - sh),
    sw,
    sh,
  };
}

export function imageToCanvas(fx, fy, size, win, canvas) {
  return {
    x: ((fx * size.w - win.sx) / win.sw) * canvas.w,
    y: ((fy * size.h - win.sy) / win.sh) * canvas.h,
  };
}

// Every hit test goes through the element's on-screen rectangle, never the
// backing store, whose size differs from what the operator sees.
export function pointerToImage(x, y, rect, size, win) {
  const u = clamp((x - rect.left) / rect.width, 0, 1);
  const v = clamp((y - rect.top) / rect.height, 0, 1);
  return {
    fx: clamp((win.sx + u * win.sw) / size.w, 0, 1),
    fy: clamp((win.sy + v * win.sh) / size.h, 0, 1),
  };
}

// The new view for a zoom about an anchor (an image point that stays put on
// screen), or null when the zoom does not really change.
export function zoomView(view, wanted, anchor) {
  const zoom = clampZoom(wanted);
  if (Math.abs(zoom - view.zoom) < ZOOM_EPSILON) return null;
  if (zoom === 1) return { zoom, cx: 0.5, cy: 0.5 };
  if (!anchor) return { ...view, zoom };
  const keep = 1 - view.zoom / zoom;
  return {
    zoom,
    cx: clamp(view.cx + (anchor.fx - view.cx) * keep, 0, 1),
    cy: clamp(view.cy + (anchor.fy - view.cy) * keep, 0, 1),
  };
}

// One wheel notch of a mouse is ±100; a trackpad sends many small deltas.
export function wheelFactor(deltaY) {
  const step = clamp(1 + Math.abs(deltaY) / 400, 1.05, 2);
  return deltaY < 0 ? step : 1 / step;
}

export function panCentre(startCentre, offsetPx, screenPx, windowPx, imagePx) {
  return clamp(startCentre - (offsetPx / screenPx) * (windowPx / imagePx), 0, 1);
}

// Solved directly so the grabbed image point sits under the fingers' midpoint
// (u, a fraction across the canvas) at the new zoom.
export function pinchCentre(grabbed, u, zoom) {
  if (zoom === 1) return 0.5;
  return clamp(grabbed - (u - 0.5) / zoom, 0, 1);
}

export function fingerDistance(a, b) {
  return Math.max(1, Math.hypot(a.x - b.x, a.y - b.y));
}

// Measured in canvas pixels, not image fractions: at 8× a 4-pixel wobble is a
// tiny fraction of the image and still only a wobble.
export function isClick(start, end) {
  return Math.abs(end.x - start.x) < CLICK_SLOP_PX && Math.abs(end.y - start.y) < CLICK_SLOP_PX;
}

// Wide enough for a camera's JPEG and its live view, which round differently.
export function aspectMatches(aspect, size) {
  if (!Number.isFinite(aspect) || aspect <= 0) return false;
  return Math.abs(aspect / (size.w / size.h) - 1) < ASPECT_TOLERANCE;
}

// Sharp when the frame fills its card, small enough to redraw on every move.
export function backingSize(size) {
  const scale = Math.min(1, MAX_BACKING_WIDTH / size.w);
  return { w: Math.round(size.w * scale), h: Math.round(size.h * scale) };
}

// The pixels of a region: floors of the start fractions to ceilings of the end
// ones, inside the image and at least one pixel on each axis.
export function regionPixels(region, size) {
  const x0 = Math.max(0, Math.floor(region.fx0 * size.w));
  const y0 = Math.max(0, Math.floor(region.fy0 * size.h));
  const x1 = Math.max(x0 + 1, Math.min(size.w, Math.ceil(region.fx1 * size.w)));
  const y1 = Math.max(y0 + 1, Math.min(size.h, Math.ceil(region.fy1 * size.h)));
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

function pixelOf(fraction, extent) {
  return Math.min(extent - 1, Math.floor(fraction * extent));
}

// A kept click is re-sized to every image: its patch side comes from the image.
export function pointPatch(selection, size, side) {
  const px = pixelOf(selection.fx, size.w);
  const py = pixelOf(selection.fy, size.h);
  const half = side / 2;
  return {
    px,
    py,
    region: {
      fx0: clamp((px - half) / size.w, 0, 1),
      fy0: clamp((py - half) / size.h, 0, 1),
      fx1: clamp((px + half) / size.w, 0, 1),
      fy1: clamp((py + half) / size.h, 0, 1),
    },
  };
}

export function boxPixels(selection, size) {
  const fx0 = Math.min(selection.f0.fx, selection.f1.fx);
  const fy0 = Math.min(selection.f0.fy, selection.f1.fy);
  const fx1 = Math.max(selection.f0.fx, selection.f1.fx);
  const fy1 = Math.max(selection.f0.fy, selection.f1.fy);
  return {
    x0: Math.floor(fx0 * size.w),
    y0: Math.floor(fy0 * size.h),
    x1: Math.floor(fx1 * size.w),
    y1: Math.floor(fy1 * size.h),
    region: { fx0, fy0, fx1, fy1 },
  };
}

function isFraction(value) {
  return Number.isFinite(value) && value >= 0 && value <= 1;
}

function isPoint(p) {
  return Boolean(p) && isFraction(p.fx) && isFraction(p.fy);
}

// A stored selection is outside input: anything malformed reads as none.
export function parseSelection(text) {
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object') return null;
  if (value.box === true && isPoint(value.f0) && isPoint(value.f1)) {
    return { box: true, f0: { fx: value.f0.fx, fy: value.f0.fy }, f1: { fx: value.f1.fx, fy: value.f1.fy }, aspect: value.aspect };
  }
  if (value.box === false && isPoint(value)) return { box: false, fx: value.fx, fy: value.fy, aspect: value.aspect };
  return null;
}
