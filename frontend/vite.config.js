import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { cdnOrigin, privacyStatement } from './build/settings.js';
import { privacyPage, readingFontLink } from './build/host-pages.js';

export default defineConfig({
  plugins: [
    svelte(),
    readingFontLink(cdnOrigin(process.env.QUILLNEST_CDN_ORIGIN)),
    privacyPage(new URL('./pages/privacy.html', import.meta.url), privacyStatement),
  ],
  server: { port: 5173, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.js', 'build/**/*.test.js'],
  },
});
