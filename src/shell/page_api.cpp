/*
 * Builds the two scripts the shell runs in its pages: the one that installs `window.shell` and the
 * one that delivers an event. The installed script sends each command as the JSON text {name,
 * args} through the extension's invoke function, then resolves with the envelope's "ok" or rejects
 * with its "error". For GETs of the byte schemes it replaces `window.fetch` with the shared-memory
 * path, and falls back to the engine's fetch on any failure. It exposes `emit` under the name
 * `emit_script` calls. `emit` delivers to a copy of the listener set and logs a handler's
 * exception without stopping the others.
 */
#include "shell/page_api.hpp"

#include "common/json.hpp"
#include "shell/invoke_messages.hpp"
#include "shell/shared_memory/body_messages.hpp"

namespace kestrane {

namespace {

// Replies come back as JSON text, {"ok": value} or {"error": text}, so that the
// page sees exactly the value or the failure text the command produced.
constexpr std::string_view kScript = R"JS((() => {
  'use strict';
  if (window.shell) return;
  const handlers = window.webkit.messageHandlers;
  const listeners = new Map();

  // Commands travel through the shell's web-process extension, which answers
  // with the reply envelope's text.
  const invoke = (name, args = {}) => {
    let message;
    try {
      message = JSON.stringify({ name: String(name), args });
    } catch (error) {
      return Promise.reject(`invalid arguments for command ${name}: ${error.message}`);
    }
    const send = window.INVOKE_FUNCTION;
    if (typeof send !== 'function') {
      return Promise.reject(`command ${name} cannot be sent: the page extension is not loaded`);
    }
    return new Promise((resolve, reject) => send(message, (envelope, failure) => {
      if (typeof envelope !== 'string') return reject(String(failure));
      const outcome = JSON.parse(envelope);
      if ('error' in outcome) reject(outcome.error);
      else resolve(outcome.ok);
    }));
  };

  const listen = (event, handler) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return () => listeners.get(event).delete(handler);
  };

  const emit = (event, payload) => {
    for (const handler of [...(listeners.get(event) || [])]) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };

  // Bodies of the byte schemes come through shared memory where the shell offers
  // it, looking to the page exactly as the scheme path's would; any other fetch,
  // and any failure on the way, goes to the engine's own fetch.
  const plainFetch = window.fetch;
  const sharedSchemes = BYTE_SCHEMES.map((scheme) => `${scheme}:`);
  const isPlainGet = (init) => init === undefined || (init !== null && typeof init === 'object' &&
    Object.keys(init).every((key) => key === 'cache' || (key === 'mode' && init.mode === 'cors') ||
      (key === 'method' && String(init.method).toUpperCase() === 'GET')));
  const sharedAddress = (input, init) => {
    if (!(typeof input === 'string' || input instanceof URL) || !isPlainGet(init)) return null;
    try {
      const url = new URL(input, document.baseURI);
      return sharedSchemes.includes(url.protocol) ? url.href : null;
    } catch {
      return null;
    }
  };
  const fetchShared = (address) => new Promise((resolve) => {
    const fetchBody = window.FETCH_BODY;
    if (typeof fetchBody !== 'function') return resolve(null);
    try {
      fetchBody(address, (view, body) => resolve(view ? { view: JSON.parse(view), body } : null));
    } catch {
      resolve(null);
    }
  });
  const sharedResponse = (address, { view, body }) => {
    try {
      const response = new Response(body, view);
      const url = new URL(address);
      url.hash = '';
      Object.defineProperties(response, { url: { value: url.href }, type: { value: 'cors' } });
      return response;
    } catch {
      return null;
    }
  };
  if (sharedSchemes.length > 0) {
    window.fetch = function fetch(input, init) {
      const address = sharedAddress(input, init);
      if (address === null) return plainFetch.call(window, input, init);
      return fetchShared(address).then((answer) =>
        (answer && sharedResponse(address, answer)) || plainFetch.call(window, input, init));
    };
  }

  const resourceUrl = (path, scheme) =>
    `${scheme}://localhost/${encodeURI(String(path).replace(/^\/+/, ''))}`;

  document.addEventListener('mousedown', (event) => {
    const target = event.target;
    if (event.button === 0 && target instanceof Element &&
        target.hasAttribute('data-shell-drag-region')) {
      event.preventDefault();
      handlers.kestraneDrag.postMessage('');
    }
  });

  Object.defineProperty(window, '__kestraneShellEmit', { value: emit });
  Object.defineProperty(window, 'shell', {
    value: Object.freeze({ invoke, resourceUrl, listen, appVersion: () => Promise.resolve(VERSION) }),
    enumerable: true,
  });
})();
)JS";

}  // namespace

// The script template stays fixed; each call fills its placeholders into a fresh copy.
std::string page_api_script(std::string_view version,
                            const std::vector<std::string>& byte_schemes) {
  std::string script(kScript);
  const auto fill = [&script](std::string_view name, const std::string& value) {
    // Only the first occurrence is replaced, and each search runs over the text as filled so far.
    // A placeholder missing from the template makes `find` return npos, and `replace` then throws
    // std::out_of_range.
    script.replace(script.find(name), name.size(), value);
  };
  // The list becomes a JavaScript array literal. For example, {"data"} gives ["data"], which the
  // script maps to ["data:"]. An empty list gives [], and then `window.fetch` is left as the
  // engine's own.
  fill("BYTE_SCHEMES", Json(byte_schemes).dump());
  fill("FETCH_BODY", kFetchBodyFunction);
  // Both function names go in bare after `window.`, so they must be plain identifiers.
  fill("INVOKE_FUNCTION", kInvokeFunction);
  // The version is written as a quoted JSON string, so that any quote in it cannot end the
  // literal. For example, 1.2.0 becomes "1.2.0".
  fill("VERSION", Json(std::string(version)).dump());
  return script;
}

// `payload_json` is inserted verbatim and must be JSON text, while the event name is quoted. For
// example, ("ready", "{\"n\":1}") gives window.__kestraneShellEmit("ready", {"n":1});
std::string emit_script(std::string_view event, std::string_view payload_json) {
  return "window." + std::string(kEmitFunction) + "(" + Json(std::string(event)).dump() + ", " +
         std::string(payload_json) + ");";
}

}  // namespace kestrane
