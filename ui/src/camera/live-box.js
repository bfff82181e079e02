'use strict';

import { byId, setShown } from '../dom.js';
import { G, gSampler, holdArea } from '../guide/index.js';
import { KSW } from '../science.js';
import { activeTab } from '../tabs.js';

const MIN_BOX_PX = 8;

function photoAspect() {
  const size = gSampler?.size?.();
  if (size?.w > 0 && size?.h > 0) return size.w / size.h;
  return G.lockAspect > 0 ? G.lockAspect : null;
}

// The held area drawn over live view, so whoever holds a card on a stand can put
// it back where every photo is measured. The picture is mirrored and so is the box.
export function drawLiveBox() {
  const box = byId('gLiveBox');
  const img = byId('gLiveImg');
  const aspect = photoAspect();
  const shown = activeTab() === 'guide' && holdArea() && G.lock && aspect && img.naturalWidth > 0;
  setShown(box, Boolean(shown));
  if (!shown) return;
  const r = KSW.mapRegionToLive(G.lock, aspect, img.naturalWidth / img.naturalHeight);
  const s = Math.min(img.clientWidth / img.naturalWidth, img.clientHeight / img.naturalHeight);
  const dw = img.naturalWidth * s;
  const dh = img.naturalHeight * s;
  const x = (img.clientWidth - dw) / 2;
  box.style.left = `${x + (1 - r.fx1) * dw}px`;
  box.style.top = `${r.fy0 * dh}px`;
  box.style.width = `${Math.max(MIN_BOX_PX, (r.fx1 - r.fx0) * dw)}px`;
  box.style.height = `${Math.max(MIN_BOX_PX, (r.fy1 - r.fy0) * dh)}px`;
}
