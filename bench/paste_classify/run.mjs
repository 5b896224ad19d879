// Classifies large pastes (the shapes that made the old code test take
// seconds) and times them against ordinary prose of the same length, run
// interleaved in this process: a linear-time classifier keeps every ratio
// near 1 and doubles its time with a doubled paste.
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const frontend = path.resolve(here, '../../frontend');

async function loadClassifier() {
  const require = createRequire(path.join(frontend, 'package.json'));
  const { build } = await import(pathToFileURL(require.resolve('vite')).href);
  const out = await build({
    configFile: false,
    root: frontend,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: { entry: path.join(frontend, 'src/lib/editor/pasteClassify.ts'), formats: ['es'], fileName: 'classify' },
    },
  });
  const code = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output).find((c) => c.type === 'chunk').code;
  return import(`data:text/javascript;base64,${Buffer.from(code).toString('base64')}`);
}

const repeat = (unit, n) => unit.repeat(Math.ceil(n / unit.length)).slice(0, n);
const prose = (n) => repeat('今天写了三段，明天继续改稿。Words and more words go here.\n', n);
const shapes = {
  'brace run, no close': (n) => '=>\n\n' + repeat('{', n),
  'bracket-link run': (n) => 'x\n' + repeat('[](', n),
  'star run': (n) => 'y\n' + repeat('*', n),
  'open calls': (n) => 'f(\n' + repeat('f(', n / 2) + repeat(') ', n / 2),
  'python header': (n) => 'z\nif ' + repeat('(', n) + ':x',
  'one long code line': (n) => 'a = 1;\n' + repeat('x = f(y) + g[z]; ', n),
  'Markdown document': (n) => repeat('# 标题\n\n- 周一 -> 写稿\n\n```js\nlet a = 1;\n```\n\n', n),
  'JavaScript source': (n) => repeat('function add(a, b) {\n  return a + b;\n}\n', n),
};

function time(fn, text, rounds) {
  const samples = [];
  for (let i = 0; i < rounds; i++) {
    const t0 = performance.now();
    fn(text);
    samples.push(performance.now() - t0);
  }
  // The fastest run: on a shared machine the others mostly measure the neighbours.
  return Math.min(...samples);
}

const { looksLikeCode } = await loadClassifier();
const rounds = 15;
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
console.log(`paste classifier, fastest of ${rounds} runs (three interleaved turns averaged), pinned to one core; load average at start ${load()}`);
console.log('shape                      size     ms     prose ms  ratio  ×2 size ms  growth');
for (const [name, make] of Object.entries(shapes)) {
  const figures = [];
  for (const n of [80_000, 160_000]) {
    const text = make(n);
    const base = prose(text.length);
    // Interleaved: the shape and its baseline take turns.
    let shape = 0;
    let baseline = 0;
    for (let turn = 0; turn < 3; turn++) {
      shape += time(looksLikeCode, text, rounds);
      baseline += time(looksLikeCode, base, rounds);
    }
    figures.push({ n: text.length, shape: shape / 3, baseline: baseline / 3 });
  }
  const [one, two] = figures;
  console.log(
    `${name.padEnd(26)} ${String(one.n).padStart(7)} ${one.shape.toFixed(2).padStart(7)} ${one.baseline.toFixed(2).padStart(9)}` +
      ` ${(one.shape / one.baseline).toFixed(2).padStart(6)} ${two.shape.toFixed(2).padStart(10)} ${(two.shape / one.shape).toFixed(2).padStart(7)}`,
  );
}
// The pattern the old strict test used, on the brace run, for scale: it grows with the square of the paste.
const oldPattern = (text) => text.includes('=>') && /\{[\s\S]*\}/.test(text);
const old = [10_000, 20_000].map((n) => time(oldPattern, shapes['brace run, no close'](n), 3));
console.log(
  `old brace pattern: ${old[0].toFixed(1)} ms at 10,000 characters, ${old[1].toFixed(1)} ms at 20,000 (growth ${(old[1] / old[0]).toFixed(2)})`,
);
console.log(`load average at end ${load()}`);
