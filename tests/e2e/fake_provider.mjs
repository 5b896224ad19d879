// A fake OpenAI-compatible model server on 127.0.0.1 for tests and
// benchmarks of the AI assist: a verification (stream false) is answered
// after `verifyDelayMs`, a streamed request with the given pieces as
// server-sent events, each written on its own after `gapMs`.
import http from 'node:http';

export function chatDelta(text) {
  return `data: ${JSON.stringify({ choices: [{ index: 0, delta: { content: text } }] })}\n\n`;
}

/**
 * Resolves to { origin, requests, setPieces, release, close }.
 * `onPieceWritten(i)` is called right after piece i has been handed to the
 * socket. With `holdAfter` n, a stream stops after its first n pieces until
 * `release()` is called, so a test can look at a half-streamed answer.
 */
export function startFakeProvider({
  pieces = [],
  gapMs = 0,
  holdAfter = Infinity,
  onPieceWritten = () => {},
  verifyDelayMs = 0,
} = {}) {
  const requests = [];
  let script = { pieces, gapMs, verifyDelayMs };
  let release;
  const released = new Promise((resolve) => (release = resolve));
  const server = http.createServer((req, res) => {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (c) => (body += c));
    req.on('end', async () => {
      const parsed = JSON.parse(body || '{}');
      requests.push({ method: req.method, url: req.url, headers: req.headers, body: parsed });
      if (!parsed.stream) {
        if (script.verifyDelayMs > 0) await new Promise((r) => setTimeout(r, script.verifyDelayMs));
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ choices: [{ message: { role: 'assistant', content: 'pong' } }] }));
        return;
      }
      res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
      res.socket.setNoDelay(true);
      const { pieces: list, gapMs: gap } = script;
      for (let i = 0; i < list.length && !res.destroyed; i++) {
        if (i === holdAfter) await released;
        if (gap > 0) await new Promise((r) => setTimeout(r, gap));
        res.write(chatDelta(list[i]));
        onPieceWritten(i);
      }
      res.end('data: [DONE]\n\n');
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        setPieces: (list, gap = script.gapMs) => (script = { ...script, pieces: list, gapMs: gap }),
        release: () => release(),
        close: () => new Promise((r) => server.close(() => r())),
      });
    });
  });
}
