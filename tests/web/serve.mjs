// A small static server for the page: the files of one folder on the loopback interface,
// each compressed as the browser asks (brotli, else gzip, else as it is), with its
// compressed forms made once for each version of the file. scripts/web.sh serves the page
// with it, and the browser tests and the measurements use it.
//
// usage: node serve.mjs DIR [PORT]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};
// Already compressed, or too small to gain.
const plain = new Set(['.png']);

// The forms of a body the browser may take: [encoding, bytes], best first.
const forms = new Map();
function encoded(file, stat, body) {
  const key = `${file}\0${stat.mtimeMs}\0${stat.size}`;
  let f = forms.get(key);
  if (!f) {
    f = {
      br: zlib.brotliCompressSync(body, {
        params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length },
      }),
      gzip: zlib.gzipSync(body, { level: 9 }),
    };
    forms.set(key, f);
  }
  return f;
}

function accepted(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (q && Number(q.slice(2)) === 0) continue;
    taken.add(name.trim().toLowerCase());
  }
  return taken;
}

// Serves the files of `dir` on 127.0.0.1 at `port` (0: a free one), and the paths of
// `routes` (a path's handler, given the request and the response) as they answer; resolves
// to { url, close, bytesSent, setRoot }.
export function serve(dir, port = 0, routes = {}) {
  let root = path.resolve(dir);
  let bytesSent = 0;
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (Object.hasOwn(routes, name)) {
      routes[name](request, response);
      return;
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404).end();
        return;
      }
      fs.readFile(file, (readError, body) => {
        if (readError) {
          response.writeHead(404).end();
          return;
        }
        const ext = path.extname(file);
        // Kept by the browser, and asked after at every use: a file not changed since
        // costs a short answer.
        const tag = `"${stat.size.toString(36)}-${Math.floor(stat.mtimeMs).toString(36)}"`;
        const headers = {
          'Content-Type': types[ext] || 'application/octet-stream',
          'Cache-Control': 'no-cache',
          'ETag': tag,
          'Vary': 'Accept-Encoding',
        };
        if (request.headers['if-none-match'] === tag) {
          response.writeHead(304, headers).end();
          return;
        }
        let out = body;
        if (!plain.has(ext) && body.length > 256) {
          const taken = accepted(request.headers['accept-encoding']);
          const f = encoded(file, stat, body);
          if (taken.has('br')) {
            out = f.br;
            headers['Content-Encoding'] = 'br';
          } else if (taken.has('gzip')) {
            out = f.gzip;
            headers['Content-Encoding'] = 'gzip';
          }
        }
        headers['Content-Length'] = out.length;
        response.writeHead(200, headers);
        if (request.method === 'HEAD') {
          response.end();
          return;
        }
        bytesSent += out.length;
        response.end(out);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => {
          server.closeAllConnections?.();
          server.close(done);
        }),
        bytesSent: () => bytesSent,
        setRoot: (d) => { root = path.resolve(d); },
      });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2];
  const port = Number(process.argv[3] || 8000);
  if (!dir || !fs.existsSync(dir)) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const s = await serve(dir, port);
  console.log(`web: serving ${path.resolve(dir)} on ${s.url} (brotli or gzip as the browser asks; Ctrl+C stops)`);
}
