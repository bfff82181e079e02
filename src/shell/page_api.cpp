#include "shell/page_api.hpp"

#include "common/json.hpp"

namespace kestrane {

namespace {

// Replies come back as JSON text, {"ok": value} or {"error": text}, so that the
// page sees exactly the value or the failure text the command produced.
constexpr std::string_view kScript = R"JS((() => {
  'use strict';
  if (window.shell) return;
  const handlers = window.webkit.messageHandlers;
  const listeners = new Map();

  const invoke = (name, args = {}) => {
    let message;
    try {
      message = JSON.stringify({ name: String(name), args });
    } catch (error) {
      return Promise.reject(`invalid arguments for command ${name}: ${error.message}`);
    }
    return handlers.kestraneInvoke.postMessage(message).then(
      (reply) => {
        const outcome = JSON.parse(reply);
        if ('error' in outcome) throw outcome.error;
        return outcome.ok;
      },
      (error) => { throw String(error && error.message !== undefined ? error.message : error); });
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

std::string page_api_script(std::string_view version) {
  std::string script(kScript);
  const std::string version_literal = Json(std::string(version)).dump();
  script.replace(script.find("VERSION"), 7, version_literal);
  return script;
}

std::string emit_script(std::string_view event, std::string_view payload_json) {
  return "window." + std::string(kEmitFunction) + "(" + Json(std::string(event)).dump() + ", " +
         std::string(payload_json) + ");";
}

}  // namespace kestrane
