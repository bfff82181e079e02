'use strict';

// What the photo frame paints over the picture: the guided run's held area (or
// the ghost of the last photo's) and the operator's kept click or box.

const YELLOW = '#ffd400';
const GHOST_YELLOW = 'rgba(255,212,0,0.75)';
const DARK_EDGE = 'rgba(0,0,0,0.6)';
const BOX_FILL = 'rgba(255,212,0,0.15)';
// Layout pixels, so a kept click looks the same on screen at any zoom.
const POINT_RADIUS = 10;

function regionRect(map, region) {
  const a = map.toCanvas({ fx: region.fx0, fy: region.fy0 });
  const b = map.toCanvas({ fx: region.fx1, fy: region.fy1 });
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x), h: Math.abs(b.y - a.y) };
}

export function drawOverlay(ctx, map, { region, ghost }) {
  const lw = Math.max(3, 0.005 * map.size.w);
  const colour = ghost ? GHOST_YELLOW : YELLOW;
  const r = regionRect(map, region);
  ctx.save();
  ctx.setLineDash(ghost ? [3 * lw, 2 * lw] : []);
  ctx.lineWidth = lw;
  ctx.strokeStyle = DARK_EDGE;
  ctx.strokeRect(r.x - lw, r.y - lw, r.w + 2 * lw, r.h + 2 * lw);
  ctx.strokeStyle = colour;
  ctx.strokeRect(r.x, r.y, r.w, r.h);
  const font = Math.max(12, 0.018 * map.size.w);
  ctx.font = `bold ${font}px system-ui, sans-serif`;
  ctx.fillStyle = colour;
  ctx.fillText(ghost ? 'last photo' : '🔒 sample area', r.x, Math.max(font, r.y - 2 * lw));
  ctx.restore();
}

function strokeTwice(ctx, lw, trace) {
  ctx.strokeStyle = DARK_EDGE;
  ctx.lineWidth = 2 * lw;
  trace();
  ctx.stroke();
  ctx.strokeStyle = YELLOW;
  ctx.lineWidth = lw;
  trace();
  ctx.stroke();
}

export function drawSelection(ctx, map, selection) {
  ctx.save();
  ctx.setLineDash([]);
  if (selection.box) {
    const lw = Math.max(2, 0.004 * map.size.w);
    const r = regionRect(map, {
      fx0: selection.f0.fx,
      fy0: selection.f0.fy,
      fx1: selection.f1.fx,
      fy1: selection.f1.fy,
    });
    ctx.fillStyle = BOX_FILL;
    ctx.fillRect(r.x, r.y, r.w, r.h);
    strokeTwice(ctx, lw, () => {
      ctx.beginPath();
      ctx.rect(r.x, r.y, r.w, r.h);
    });
  } else {
    const radius = POINT_RADIUS * (map.screenWidth > 0 ? map.size.w / map.screenWidth : 1);
    const lw = Math.max(2, radius / 4);
    const p = map.toCanvas(selection);
    strokeTwice(ctx, lw, () => {
      ctx.beginPath();
      ctx.arc(p.x, p.y, radius, 0, 2 * Math.PI);
    });
  }
  ctx.restore();
}
