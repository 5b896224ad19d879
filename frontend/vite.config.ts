import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { aboutSettings, cdnOrigin, privacyStatement } from './build/settings.ts';
import { privacyPage } from './build/host-pages.ts';
import { katexWoff2Only } from './build/katex-fonts.ts';

export default defineConfig({
  // The page inserts the reading-font stylesheet itself, only while a font
  // that needs it is chosen.
  define: {
    __QUILLNEST_CDN_ORIGIN__: JSON.stringify(cdnOrigin(process.env.QUILLNEST_CDN_ORIGIN)),
    __QUILLNEST_WEBSITE__: JSON.stringify(aboutSettings.website),
    __QUILLNEST_LEGAL_NOTICE__: JSON.stringify(aboutSettings.legalNotice),
  },
  plugins: [
    katexWoff2Only(),
    svelte(),
    privacyPage(new URL('./pages/privacy.html', import.meta.url), privacyStatement),
  ],
  server: { port: 5173, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // A chunk loaded later is fetched by its import alone: the engine does not
    // reuse what a module preload link fetched, so each came twice.
    modulePreload: false,
    // Math fonts stay files, even the small ones: the export embeds KaTeX's
    // faces by their .woff2 addresses.
    assetsInlineLimit: (file) => (file.endsWith('.woff2') ? false : undefined),
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.ts', 'build/**/*.test.ts'],
    // Editor tests drive a real CodeMirror view; on a machine busy with
    // other builds they take several times their usual second.
    testTimeout: 30_000,
  },
});
