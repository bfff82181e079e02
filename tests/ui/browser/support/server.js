'use strict';

const http = require('node:http');
const fs = require('node:fs/promises');
const path = require('node:path');

const UI_ROOT = path.resolve(__dirname, '../../../../ui');

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
};

function resolveInRoot(urlPath) {
  const decoded = decodeURIComponent(urlPath.split('?')[0]);
  const file = path.resolve(UI_ROOT, `.${decoded}`);
  return file.startsWith(UI_ROOT + path.sep) ? file : null;
}

async function answer(req, res, overrides) {
  const urlPath = req.url.split('?')[0];
  if (Object.hasOwn(overrides, urlPath)) {
    res.writeHead(200, { 'Content-Type': CONTENT_TYPES['.js'], 'Cache-Control': 'no-store' });
    res.end(overrides[urlPath]);
    return;
  }
  const file = resolveInRoot(req.url);
  try {
    if (!file) throw new Error('outside the page folder');
    const body = await fs.readFile(file);
    const type = CONTENT_TYPES[path.extname(file)] ?? 'application/octet-stream';
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    res.end(body);
  } catch {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found');
  }
}

// overrides: path → script text served in place of the file (an instrumented bundle).
async function startServer(overrides = {}) {
  const server = http.createServer((req, res) => {
    answer(req, res, overrides);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

module.exports = { startServer, UI_ROOT };
