import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { cdnOrigin, privacyStatement } from './build/settings.ts';
import { privacyPage, readingFontLink } from './build/host-pages.ts';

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
    include: ['src/**/*.test.ts', 'build/**/*.test.ts'],
  },
});
