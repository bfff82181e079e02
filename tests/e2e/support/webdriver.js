'use strict';
// A small WebDriver client for WebKitWebDriver, enough to drive the program's pages.
const { spawn } = require('node:child_process');
const net = require('node:net');

const freePort = () =>
  new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The W3C WebDriver key of an element reference.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

class Driver {
  static async start(env) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`], {
      env,
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    for (let i = 0; i < 100; i += 1) {
      try {
        await driver.send('GET', '/status');
        return driver;
      } catch {
        await sleep(50);
      }
    }
    throw new Error('WebKitWebDriver did not start');
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
  }

  async send(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }

  async session(binary) {
    const created = await this.send('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: ['--automation'] },
        },
      },
    });
    return new Session(this, created.sessionId);
  }

  stop() {
    this.child.kill();
  }
}

class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  send(method, path, body) {
    return this.driver.send(method, `/session/${this.id}${path}`, body);
  }

  execute(script, args = []) {
    return this.send('POST', '/execute/sync', { script, args });
  }

  executeAsync(script, args = []) {
    return this.send('POST', '/execute/async', { script, args });
  }

  // Calls a command through the page API: {ok: value} or {error: text}.
  invoke(name, args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       const call = arguments.length > 2 ? shell.invoke(arguments[0], arguments[1])
                                         : shell.invoke(arguments[0]);
       call.then((ok) => done({ ok: ok === undefined ? '<undefined>' : ok }),
                 (error) => done({ error, type: typeof error }));`,
      args === undefined ? [name] : [name, args],
    );
  }

  // The page's own view of a reply: its JSON text with keys in the order they
  // arrived, or "!" followed by the failure text.
  replyText(name, args = {}) {
    return this.executeAsync(
      `const done = arguments[2];
       shell.invoke(arguments[0], arguments[1])
         .then((v) => done(JSON.stringify(v)), (e) => done('!' + e));`,
      [name, args],
    );
  }

  // A command's reply once `ready` holds for it, asking again meanwhile: the
  // simulated body shows a written value only after a few event pumps. The last
  // reply when the deadline passes, for the caller's assertion to show.
  async replyWhen(name, ready, args = {}, timeoutMs = 30000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const reply = JSON.parse(await this.replyText(name, args));
      if (ready(reply) || Date.now() > deadline) return reply;
      await sleep(20);
    }
  }

  async element(css) {
    const found = await this.send('POST', '/element', { using: 'css selector', value: css });
    return found[ELEMENT];
  }

  async click(css) {
    await this.send('POST', `/element/${await this.element(css)}/click`, {});
  }

  // A real pointer press and release at the middle of an element.
  async clickMiddle(css) {
    const id = await this.element(css);
    await this.send('POST', '/actions', {
      actions: [{
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: { [ELEMENT]: id }, x: 0, y: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
        ],
      }],
    });
  }

  async waitFor(script, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.execute(script);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for: ${script}`);
      await sleep(50);
    }
  }

  close() {
    return this.send('DELETE', '');
  }

  // Ends the session if it is still open, and its driver.
  async quit() {
    await this.close().catch(() => {});
    this.driver.stop();
  }
}

// Starts the program under a driver of its own and waits for its page and page API.
const openProgram = async (env, binary) => {
  const driver = await Driver.start(env);
  try {
    const session = await driver.session(binary);
    await session.waitFor('return document.readyState === "complete" && !!window.shell');
    return session;
  } catch (error) {
    driver.stop();
    throw error;
  }
};

module.exports = { Driver, openProgram, sleep };
