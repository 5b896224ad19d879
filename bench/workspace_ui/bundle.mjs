// Builds pages.ts into one script for the web view, with the front-end's own
// Svelte compiler and packages.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const frontend = path.resolve(here, '../../frontend');

export async function buildPages() {
  const require = createRequire(path.join(frontend, 'package.json'));
  const { build } = await import(pathToFileURL(require.resolve('vite')).href);
  const { svelte } = await import(pathToFileURL(require.resolve('@sveltejs/vite-plugin-svelte')).href);
  const out = await build({
    configFile: false,
    root: frontend,
    logLevel: 'silent',
    plugins: [svelte({ configFile: false, compilerOptions: { runes: true }, emitCss: false })],
    // Imports of this folder resolve where the front-end's do.
    resolve: { conditions: ['browser'], dedupe: ['svelte', 'esm-env'] },
    build: {
      write: false,
      minify: true,
      lib: { entry: path.join(here, 'pages.ts'), formats: ['iife'], name: 'workspaceBench', fileName: 'pages' },
    },
  });
  const outputs = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output);
  return outputs.find((chunk) => chunk.type === 'chunk').code;
}
