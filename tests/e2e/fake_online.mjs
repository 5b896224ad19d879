// A fake HTTPS server on 127.0.0.1 standing in for the maker's update and
// telemetry servers, with a self-signed certificate made for the run. The
// test build's program reaches it through its test-only environment: the
// certificate as its CA, and its servers' origin redirected to this port.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';

// The origin the test build names for both servers (a closed port).
const BUILD_ORIGIN_HOST = '127.0.0.1:9';

function selfSigned() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'quillnest-online-'));
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1',
  ], { stdio: 'ignore' });
  return { dir, key: readFileSync(key), cert: readFileSync(cert), certFile: cert };
}

/**
 * Resolves to { env, requests, telemetry(), setManifest, setTelemetryHangs, close }.
 * `env` is what the program's launch needs; `requests` records every request
 * as { method, url, headers, body, at } when its body has arrived.
 */
export async function startFakeOnline({ manifest = { version: '0.0.1' } } = {}) {
  const tls = selfSigned();
  const requests = [];
  let script = { manifest, telemetryHangs: false };
  const held = new Set();
  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      requests.push({ method: req.method, url: req.url, headers: req.headers, body, at: Date.now() });
      if (req.url === '/latest.json') {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify(script.manifest));
      } else if (req.url === '/api/telemetry' && script.telemetryHangs) {
        held.add(res);
      } else {
        res.writeHead(req.url === '/api/telemetry' ? 204 : 404);
        res.end();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  return {
    env: {
      QUILLNEST_TEST_CA_FILE: tls.certFile,
      QUILLNEST_TEST_CONNECT_TO: `${BUILD_ORIGIN_HOST}:127.0.0.1:${port}`,
    },
    requests,
    /** The usage events received so far, parsed. */
    telemetry: () => requests.filter((r) => r.url === '/api/telemetry').map((r) => JSON.parse(r.body)),
    setManifest: (m) => (script = { ...script, manifest: m }),
    setTelemetryHangs: (hangs) => (script = { ...script, telemetryHangs: hangs }),
    close: () =>
      new Promise((resolve) => {
        for (const res of held) res.destroy();
        server.closeAllConnections?.();
        server.close(() => resolve());
        rmSync(tls.dir, { recursive: true, force: true });
      }),
  };
}
