'use strict';

// Runs inside the page before any of its scripts (page.addInitScript), so it must
// stay self-contained. Shape kept in step with the shell's real page API.
// A fake camera body (window.__shellBody) answers the commands and scheme
// fetches that have no fixed reply.
function installMockShell(config) {
  const replies = { ...(config.replies || {}) };
  const listeners = new Map();
  const calls = [];
  const pageFetch = window.fetch.bind(window);

  function settle(entry) {
    if (entry && typeof entry === 'object' && 'error' in entry && Object.keys(entry).length === 1) {
      return Promise.reject(entry.error);
    }
    if (entry && typeof entry === 'object' && entry.pending === true) return new Promise(() => {});
    return Promise.resolve(entry === undefined ? null : structuredClone(entry));
  }

  function fromBody(name, args) {
    return window.__shellBody.invoke(name, args).then((reply) => (reply === undefined ? null : structuredClone(reply)));
  }

  // The shell answers its own schemes without the network, with the header that
  // lets the page read the answer.
  async function fetchScheme(url) {
    const scheme = new URL(url).protocol.slice(0, -1);
    const serve = window.__shellBody?.schemes[scheme];
    if (!serve) throw new TypeError('Failed to fetch');
    const answer = await serve(url);
    const headers = { 'Access-Control-Allow-Origin': '*' };
    if (answer.status === 200) Object.assign(headers, { 'Content-Type': 'image/jpeg', 'Cache-Control': 'no-store' });
    return new Response(answer.body, { status: answer.status, headers });
  }

  window.__shellCalls = calls;
  window.__shellReplies = replies;
  window.__shellEmit = (event, payload) => {
    for (const handler of listeners.get(event) || []) handler({ payload });
  };
  window.fetch = (resource, init) => {
    const url = resource instanceof Request ? resource.url : String(resource);
    if (/^ks(live|shot|frame):/.test(url)) return fetchScheme(url);
    return pageFetch(resource, init);
  };

  window.shell = {
    invoke(name, args = {}) {
      calls.push({ name, args, at: performance.now() });
      const reply = window.__shellReplies[name];
      if (reply === undefined && window.__shellBody?.handles(name)) return fromBody(name, args);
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
