(function (root) {
  'use strict';

  // The web view's own editing keys: whatever a page binds, these must keep working.
  const EDITING_KEYS = new Set(['c', 'v', 'x', 'a', 'z']);
  const KNOWN_OS = new Set(['macos', 'windows']);

  function platformText(nav) {
    if (!nav) return '';
    const hinted = nav.userAgentData && nav.userAgentData.platform;
    return hinted || nav.platform || nav.userAgent || '';
  }

  function guessOs(nav = root.navigator) {
    const text = String(platformText(nav)).toLowerCase();
    if (/mac|iphone|ipad/.test(text)) return 'macos';
    if (text.includes('win')) return 'windows';
    return 'other';
  }

  const KSPlatform = {
    os: 'other',
    isMac: false,
    mod: 'Ctrl',
    enter: 'Enter',
    nativeMenu: false,
    windowEffect: false,
    ready: null,
    guessOs,
    apply,
    bindShortcuts,
  };

  function relabel(doc, selector, text) {
    for (const el of doc.querySelectorAll(selector)) el.textContent = text;
  }

  function applyToDocument(doc) {
    doc.documentElement.setAttribute('data-os', KSPlatform.os);
    doc.documentElement.classList.toggle('has-window-effect', KSPlatform.windowEffect);
    relabel(doc, '[data-mod-key]', KSPlatform.mod);
    relabel(doc, '[data-enter-key]', KSPlatform.enter);
  }

  // Systems this page has no special look for (Linux among them) share one set of tokens.
  function apply(os, facts) {
    KSPlatform.os = KNOWN_OS.has(os) ? os : 'other';
    KSPlatform.isMac = KSPlatform.os === 'macos';
    KSPlatform.mod = KSPlatform.isMac ? '⌘' : 'Ctrl';
    KSPlatform.enter = KSPlatform.isMac ? 'Return' : 'Enter';
    if (facts) {
      KSPlatform.nativeMenu = Boolean(facts.nativeMenu);
      KSPlatform.windowEffect = Boolean(facts.windowEffect);
    }
    if (root.document) applyToDocument(root.document);
    return KSPlatform;
  }

  async function askPlatform() {
    try {
      const facts = await root.shell.invoke('platform_info');
      if (facts) apply(facts.os, facts);
    } catch {
      // The guess stands; start-up must not wait on a shell that cannot answer.
    }
    return KSPlatform;
  }

  function shortcutKey(event) {
    if (KSPlatform.nativeMenu) return null;
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
    const key = String(event.key).toLowerCase();
    return EDITING_KEYS.has(key) ? null : key;
  }

  function bindShortcuts(map) {
    root.document.addEventListener('keydown', (event) => {
      const key = shortcutKey(event);
      if (key === null || !Object.hasOwn(map, key)) return;
      event.preventDefault();
      map[key](event);
    });
  }

  apply(guessOs());
  KSPlatform.ready = askPlatform();

  root.KSPlatform = KSPlatform;
  if (typeof module !== 'undefined' && module.exports) module.exports = KSPlatform;
})(typeof window !== 'undefined' ? window : globalThis);
