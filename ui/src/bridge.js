'use strict';

// The page must keep working (inert) when it is opened without the native shell.
const NO_SHELL = 'The application shell is not available.';

function shell() {
  return globalThis.shell;
}

export function invoke(name, args = {}) {
  const api = shell();
  if (!api) return Promise.reject(NO_SHELL);
  return Promise.resolve().then(() => api.invoke(name, args));
}

export function listen(event, handler) {
  shell()?.listen(event, handler);
}

export function appVersion() {
  const api = shell();
  if (!api) return Promise.reject(NO_SHELL);
  return Promise.resolve().then(() => api.appVersion());
}

export function errorText(err) {
  if (typeof err === 'string') return err;
  return err instanceof Error ? err.message : String(err);
}
