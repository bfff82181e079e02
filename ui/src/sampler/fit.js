'use strict';

// Grows or shrinks a photo frame into the room its card and panel leave. Only
// the canvas's maximum height is set: with automatic width and height it keeps
// its own aspect, so its element box is exactly the drawn picture.

export const MIN_CANVAS_PX = 200;
const MAX_PASSES = 8;

function px(value) {
  return Number.parseFloat(value) || 0;
}

function outerHeight(el) {
  const height = el.getBoundingClientRect().height;
  if (height === 0) return 0;
  const style = getComputedStyle(el);
  return height + px(style.marginTop) + px(style.marginBottom);
}

function setMaxHeight(canvas, wanted) {
  canvas.style.maxHeight = `${Math.max(MIN_CANVAS_PX, Math.floor(wanted))}px`;
  void canvas.offsetHeight; // measure the new layout, not the old one
}

// The room under the wrap down to the card's content bottom, less whatever
// the card still stacks below the frame.
function roomInCard(canvas, wrap, card) {
  const style = getComputedStyle(card);
  const contentBottom = card.getBoundingClientRect().bottom - px(style.paddingBottom) - px(style.borderBottomWidth);
  const holder = [...card.children].find((child) => child.contains(wrap));
  let below = 0;
  for (let el = holder?.nextElementSibling; el; el = el.nextElementSibling) below += outerHeight(el);
  let besideCanvas = 0;
  for (const child of wrap.children) if (child !== canvas) besideCanvas += outerHeight(child);
  return contentBottom - wrap.getBoundingClientRect().top - below - besideCanvas - 2;
}

// Free room cannot be read from the overflow, which is never negative.
function spareInPanel(panel) {
  if (panel.scrollHeight > panel.clientHeight) return -(panel.scrollHeight - panel.clientHeight);
  const bottom = panel.getBoundingClientRect().bottom - px(getComputedStyle(panel).paddingBottom);
  let lowest = 0;
  for (const child of panel.children) {
    const rect = child.getBoundingClientRect();
    if (rect.height > 0) lowest = Math.max(lowest, rect.bottom);
  }
  return bottom - lowest;
}

export function fitToPanel(canvas, wrap) {
  const card = wrap.closest('.card');
  const panel = wrap.closest('.panel');
  if (wrap.classList.contains('hidden') || !card || !panel) return;
  setMaxHeight(canvas, roomInCard(canvas, wrap, card));
  for (let pass = 0; pass < MAX_PASSES; pass += 1) {
    const spare = spareInPanel(panel);
    if (Math.abs(spare) <= 1) return;
    setMaxHeight(canvas, canvas.getBoundingClientRect().height + spare - 1);
  }
}
