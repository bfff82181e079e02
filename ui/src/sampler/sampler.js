'use strict';

import { byId, setShown } from '../dom.js';
import { KS, KSW } from '../science.js';
import { state } from '../state.js';
import { readSetting, removeSetting, writeSetting } from '../storage.js';
import { drawOverlay, drawSelection } from './draw.js';
import { fitToPanel } from './fit.js';
import { photoPixels, READ_BACK } from './pixels.js';
import {
  aspectMatches,
  backingSize,
  boxPixels,
  clampZoom,
  fingerDistance,
  imageToCanvas,
  isClick,
  panCentre,
  parseSelection,
  pinchCentre,
  pointerToImage,
  pointPatch,
  regionPixels,
  viewWindow,
  wheelFactor,
  zoomView,
} from './geometry.js';

export const NOT_AN_IMAGE = 'That isn’t an image file. (RAW is not supported.)';
export const NOT_DECODED = 'Could not decode that image.';
export const KEPT_CAMERA_FRAME = 'Kept the camera frame — shoot again to replace it.';
const BUTTON_ZOOM = 1.5;

// An image element, not createImageBitmap: the engine decodes either as fast,
// but WebKitGTK keeps a bitmap on the GPU, and the first read of its pixels
// copies the whole of it back, as long as a natural-size copy took. An
// element's decoded frame stays in memory, where every read is cheap.
async function decode(file) {
  const url = URL.createObjectURL(file);
  const image = new Image();
  image.src = url;
  try {
    await image.decode();
    return image;
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

function center(a, b) {
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

// The ids of a frame's zoom bar, which every tab names after its prefix.
export function zoomIds(prefix) {
  const id = (name) => `${prefix}Zoom${name}`;
  return { in: id('In'), out: id('Out'), fit: id('Fit'), label: id('Label'), bar: id('Bar') };
}

// A chosen file goes straight to the frame; the chooser is emptied so that the
// same file can be chosen again.
export function bindFileChooser(input, sampler, onError) {
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    input.value = '';
    if (file) sampler.loadFile(file, onError);
  });
}

export function createImageSampler(options) {
  const { canvas, wrap, keepSelection = false, storeKey = null } = options;
  const notify = (name, ...args) => options[name]?.(...args);
  // Kept in memory like the read-back canvases: it is redrawn from the decoded
  // photo on every pointer move.
  const ctx = canvas.getContext('2d', READ_BACK);
  const zoomIds = options.zoom ?? {};
  const hint = wrap.querySelector('.compact-hint');

  let image = null;
  let origin = 'file';
  let view = { zoom: 1, cx: 0.5, cy: 0.5 };
  let overlay = null;
  let selection = keepSelection && storeKey ? parseSelection(readSetting(storeKey)) : null;
  const pointers = new Map();
  let box = null;
  let pan = null;
  let pinch = null;

  const win = () => viewWindow(image.size, view);
  const canvasSize = () => ({ w: canvas.width, h: canvas.height });

  function toImage(event) {
    return pointerToImage(event.clientX, event.clientY, canvas.getBoundingClientRect(), image.size, win());
  }

  function toCanvas(point) {
    return imageToCanvas(point.fx, point.fy, image.size, win(), canvasSize());
  }

  function draw() {
    if (!image) return;
    const w = win();
    ctx.imageSmoothingEnabled = view.zoom < 2;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(image.source, w.sx, w.sy, w.sw, w.sh, 0, 0, canvas.width, canvas.height);
    const map = { toCanvas, size: canvasSize(), screenWidth: canvas.getBoundingClientRect().width };
    if (overlay) drawOverlay(ctx, map, overlay);
    if (box?.end) drawSelection(ctx, map, { box: true, f0: box.start, f1: box.end });
    else if (selection) drawSelection(ctx, map, selection);
  }

  function showZoom() {
    const label = byId(zoomIds.label);
    if (label) label.textContent = `${Math.round(view.zoom * 100)}%`;
  }

  function setView(next) {
    if (!next) return;
    view = next;
    showZoom();
    draw();
  }

  function zoomBy(factor, anchor) {
    if (image) setView(zoomView(view, view.zoom * factor, anchor ?? { fx: view.cx, fy: view.cy }));
  }

  function fit() {
    view = { zoom: 1, cx: 0.5, cy: 0.5 };
    showZoom();
    draw();
  }

  function storeSelection() {
    if (!storeKey) return;
    if (selection) writeSetting(storeKey, JSON.stringify(selection));
    else removeSetting(storeKey);
  }

  function setSelection(next) {
    selection = next;
    storeSelection();
    notify('onSelection', Boolean(selection));
  }

  function clearSelection() {
    setSelection(null);
    draw();
  }

  function sampleSelection(sel) {
    const { size } = image;
    if (sel.box) {
      const px = boxPixels(sel, size);
      return { sample: KS.sampleRect(image, px.x0, px.y0, px.x1, px.y1, size.w, size.h), region: px.region };
    }
    const side = KSW.clickPatchSize(state.sampleSize, size.w, size.h);
    const patch = pointPatch(sel, size, side);
    return { sample: KS.sampleArea(image, patch.px, patch.py, side, size.w, size.h), region: patch.region };
  }

  function report(sel) {
    const { sample, region } = sampleSelection(sel);
    notify('onSample', sample, region);
  }

  function sampleRegion(region) {
    if (!image || !region) return null;
    const px = regionPixels(region, image.size);
    return KSW.patchStats(image.getImageData(px.x, px.y, px.w, px.h).data, KS.CLIP_LEVEL);
  }

  function show(pixels, from) {
    image?.close();
    image = pixels;
    origin = from === 'camera' ? 'camera' : 'file';
    const backing = backingSize(pixels.size);
    canvas.width = backing.w;
    canvas.height = backing.h;
    view = { zoom: 1, cx: 0.5, cy: 0.5 };
    // A new shape drops the kept spot together with its stored copy and tells the tab.
    if (selection && !aspectMatches(selection.aspect, pixels.size)) setSelection(null);
    showZoom();
    setShown(wrap, true);
    if (hint) setShown(hint, false);
    if (byId(zoomIds.bar)) setShown(byId(zoomIds.bar), true);
    notify('onLoad');
    // The one draw of a new photo, with any kept selection on it: only once the
    // wrap is shown and the hint gone can the room be measured.
    refit();
    if (selection) report(selection);
  }

  // Never rejects: most callers hand a file over and move on.
  async function loadFile(file, onError, from) {
    const fail = (text) => {
      onError?.(text);
      return false;
    };
    if (!file || !String(file.type ?? '').startsWith('image/')) return fail(NOT_AN_IMAGE);
    const decoded = await decode(file);
    const pixels = decoded && photoPixels(decoded);
    if (!pixels) return fail(NOT_DECODED);
    show(pixels, from);
    return true;
  }

  function refit() {
    if (!image) return;
    fitToPanel(canvas, wrap);
    draw();
  }

  function reset() {
    setSelection(null);
    image?.close();
    image = null;
    pointers.clear();
    box = pan = pinch = null;
    setShown(wrap, false);
    if (byId(zoomIds.bar)) setShown(byId(zoomIds.bar), false);
    notify('onReset');
  }

  function startPinch() {
    box = pan = null;
    const [a, b] = [...pointers.values()];
    const mid = center(a, b);
    pinch = {
      distance: fingerDistance(a, b),
      zoom: view.zoom,
      grabbed: pointerToImage(mid.x, mid.y, canvas.getBoundingClientRect(), image.size, win()),
    };
    draw();
  }

  function onPointerDown(event) {
    if (!image || event.button !== 0 || pointers.size >= 2) return;
    event.preventDefault();
    canvas.setPointerCapture?.(event.pointerId);
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (pointers.size === 2) startPinch();
    else if (event.shiftKey && view.zoom > 1) pan = { x: event.clientX, y: event.clientY, cx: view.cx, cy: view.cy };
    else box = { start: toImage(event), end: null };
  }

  function movePinch() {
    const [a, b] = [...pointers.values()];
    const zoom = clampZoom((pinch.zoom * fingerDistance(a, b)) / pinch.distance);
    const rect = canvas.getBoundingClientRect();
    const mid = center(a, b);
    const u = Math.min(1, Math.max(0, (mid.x - rect.left) / rect.width));
    const v = Math.min(1, Math.max(0, (mid.y - rect.top) / rect.height));
    setView({ zoom, cx: pinchCentre(pinch.grabbed.fx, u, zoom), cy: pinchCentre(pinch.grabbed.fy, v, zoom) });
  }

  function onPointerMove(event) {
    if (!pointers.has(event.pointerId)) return;
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (pinch) {
      if (pointers.size >= 2) movePinch();
      return;
    }
    if (pan) {
      const rect = canvas.getBoundingClientRect();
      const w = win();
      view = {
        ...view,
        cx: panCentre(pan.cx, event.clientX - pan.x, rect.width, w.sw, image.size.w),
        cy: panCentre(pan.cy, event.clientY - pan.y, rect.height, w.sh, image.size.h),
      };
      draw();
    } else if (box) {
      box.end = toImage(event);
      draw();
    }
  }

  function endBox(event) {
    const start = box.start;
    const end = toImage(event);
    box = null;
    const aspect = image.size.w / image.size.h;
    const sel = isClick(toCanvas(start), toCanvas(end))
      ? { box: false, fx: end.fx, fy: end.fy, aspect }
      : { box: true, f0: start, f1: end, aspect };
    if (keepSelection) {
      setSelection(sel);
      draw();
    } else {
      draw();
      drawSelection(ctx, { toCanvas, size: canvasSize(), screenWidth: canvas.getBoundingClientRect().width }, sel);
    }
    report(sel);
  }

  // A lifted finger of a pinch is never a tap; only the last one ends it.
  function onPointerUp(event) {
    if (!pointers.delete(event.pointerId)) return;
    if (pinch) {
      if (pointers.size === 0) pinch = null;
    } else if (pan) {
      pan = null;
    } else if (box && image) {
      endBox(event);
    }
  }

  function onWheel(event) {
    if (!image) return;
    event.preventDefault();
    zoomBy(wheelFactor(event.deltaY), toImage(event));
  }

  // Sampling a camera frame twice is normal work, and a vanished shot could
  // only come back by firing the shutter again.
  function onDoubleClick() {
    if (!image) return;
    if (origin === 'camera') notify('onKeep');
    else reset();
  }

  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('pointerup', onPointerUp);
  canvas.addEventListener('pointercancel', onPointerUp);
  canvas.addEventListener('wheel', onWheel, { passive: false });
  canvas.addEventListener('dblclick', onDoubleClick);
  byId(zoomIds.in)?.addEventListener('click', () => zoomBy(BUTTON_ZOOM));
  byId(zoomIds.out)?.addEventListener('click', () => zoomBy(1 / BUTTON_ZOOM));
  byId(zoomIds.fit)?.addEventListener('click', fit);
  notify('onSelection', Boolean(selection));

  return {
    loadFile,
    refit,
    sampleRegion,
    setOverlay(region, ghost) {
      overlay = region ? { region, ghost: ghost === true } : null;
      draw();
    },
    fit,
    size: () => (image ? { ...image.size } : null),
    clearSelection,
  };
}
