'use strict';

// Runs inside the page before its scripts (page.addInitScript): makes fixture
// images and hands them to the page the way an operator would.
function installImageTools() {
  const css = (rgb, alpha = 1) => `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${alpha})`;

  // spec: w, h, fill [r, g, b], alpha, card { x0, y0, x1, y1 (fractions), rgb }, type, name.
  window.__makeImage = async (spec) => {
    const { w, h, fill = [128, 128, 128], alpha = 1, card = null, type = 'image/png', name = 'photo.png' } = spec;
    const canvas = new OffscreenCanvas(w, h);
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = css(fill, alpha);
    ctx.fillRect(0, 0, w, h);
    if (card) {
      ctx.fillStyle = css(card.rgb);
      ctx.fillRect(card.x0 * w, card.y0 * h, (card.x1 - card.x0) * w, (card.y1 - card.y0) * h);
    }
    const blob = await canvas.convertToBlob({ type, quality: 0.95 });
    return new File([blob], name, { type });
  };

  window.__makeFile = (bytes, name, type) => new File([new Uint8Array(bytes)], name, { type });

  function transfer(file) {
    const data = new DataTransfer();
    data.items.add(file);
    return data;
  }

  window.__drop = (file, target = document.body) => {
    const dataTransfer = transfer(file);
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { dataTransfer, bubbles: true, cancelable: true }));
    }
  };

  window.__paste = (file) => {
    const event = new ClipboardEvent('paste', { clipboardData: transfer(file), bubbles: true, cancelable: true });
    document.activeElement.dispatchEvent(event);
    return event.defaultPrevented;
  };
}

module.exports = { installImageTools };
