// Builds pages.ts into one script for the web view, from the front-end's own packages.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const frontend = path.resolve(here, '../../frontend');

export async function buildPages() {
  const require = createRequire(path.join(frontend, 'package.json'));
  const { build } = await import(pathToFileURL(require.resolve('vite')).href);
  const modules = path.join(frontend, 'node_modules');
  const out = await build({
    configFile: false,
    root: frontend,
    logLevel: 'silent',
    // Bare imports of this folder resolve where the front-end's do.
    resolve: { alias: [{ find: /^(@codemirror\/[\w-]+)$/, replacement: path.join(modules, '$1') }] },
    build: {
      write: false,
      minify: true,
      lib: { entry: path.join(here, 'pages.ts'), formats: ['iife'], name: 'editorBench', fileName: 'pages' },
    },
  });
  const outputs = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output);
  return outputs.find((chunk) => chunk.type === 'chunk').code;
}
