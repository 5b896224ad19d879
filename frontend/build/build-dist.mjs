// Builds the front-end into a build folder's dist, unless its inputs are the
// same as at the last build there:
//   node build-dist.mjs <input list> <cdn origin> <dist folder> <stamp>
// The input list names every file the build reads, one a line. Inputs are
// compared by content, so a file whose time stamp alone changed builds
// nothing. The stamp holds a digest of what the dist holds and is rewritten
// only when that changes, so that an unchanged dist embeds nothing anew.

import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const frontendRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** A digest of named byte strings, in the order given. */
function digestOf(entries) {
  const hash = createHash('sha256');
  for (const [name, bytes] of entries) {
    hash.update(`${name}\0${bytes.length}\0`);
    hash.update(bytes);
  }
  return hash.digest('hex');
}

function filesUnder(dir, prefix = '') {
  return readdirSync(dir, { withFileTypes: true })
    .sort((a, b) => (a.name < b.name ? -1 : 1))
    .flatMap((e) =>
      e.isDirectory() ? filesUnder(path.join(dir, e.name), `${prefix}${e.name}/`) : [`${prefix}${e.name}`],
    );
}

function readIfPresent(file) {
  return existsSync(file) ? readFileSync(file) : Buffer.alloc(0);
}

function writeIfChanged(file, text) {
  if (existsSync(file) && readFileSync(file, 'utf8') === text) return;
  writeFileSync(file, text);
}

async function main([inputList, origin, distDir, stamp]) {
  if (!stamp) throw new Error('usage: build-dist.mjs <input list> <cdn origin> <dist folder> <stamp>');
  const inputs = readFileSync(inputList, 'utf8').split('\n').filter(Boolean).sort();
  const inputsDigest = digestOf([
    ['node', Buffer.from(process.version)],
    ['origin', Buffer.from(origin)],
    // What npm installed: a changed dependency rebuilds even under the same lock file.
    ['node_modules', readIfPresent(path.join(frontendRoot, 'node_modules/.package-lock.json'))],
    ...inputs.map((f) => [path.relative(frontendRoot, f), readFileSync(f)]),
  ]);
  const inputsFile = `${stamp}.inputs`;
  if (existsSync(stamp) && existsSync(path.join(distDir, 'index.html')) && readIfPresent(inputsFile).toString() === inputsDigest) {
    return;
  }

  // A build that fails half-way must not pass for a finished one next time.
  rmSync(inputsFile, { force: true });
  process.env.QUILLNEST_CDN_ORIGIN = origin;
  const { build } = await import('vite');
  await build({
    root: frontendRoot,
    logLevel: 'warn',
    build: { outDir: distDir, emptyOutDir: true },
  });
  writeIfChanged(stamp, digestOf(filesUnder(distDir).map((f) => [f, readFileSync(path.join(distDir, f))])) + '\n');
  writeFileSync(inputsFile, inputsDigest);
}

main(process.argv.slice(2)).catch((e) => {
  console.error(e instanceof Error ? e.message : e);
  process.exit(1);
});
