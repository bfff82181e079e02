'use strict';

// Runs inside the page before any of its scripts (page.addInitScript), so it must
// stay self-contained. Shape kept in step with the shell's real page API.
function installMockShell(config) {
  const replies = { ...(config.replies || {}) };
  const listeners = new Map();
  const calls = [];

  function settle(entry) {
    if (entry && typeof entry === 'object' && 'error' in entry && Object.keys(entry).length === 1) {
      return Promise.reject(entry.error);
    }
    if (entry && typeof entry === 'object' && entry.pending === true) return new Promise(() => {});
    return Promise.resolve(entry === undefined ? null : structuredClone(entry));
  }

  window.__shellCalls = calls;
  window.__shellReplies = replies;
  window.__shellEmit = (event, payload) => {
    for (const handler of listeners.get(event) || []) handler({ payload });
  };

  window.shell = {
    invoke(name, args = {}) {
      calls.push({ name, args, at: performance.now() });
      const reply = window.__shellReplies[name];
      return settle(typeof reply === 'function' ? reply(args) : reply);
    },
    resourceUrl(path, scheme) {
      return `${scheme}://localhost/${path}`;
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(handler);
    },
    appVersion() {
      return 'appVersion' in config ? settle(config.appVersion) : Promise.resolve('1.0.5');
    },
  };
}

module.exports = { installMockShell };
