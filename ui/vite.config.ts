import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The core serves the built pages from its own URI scheme in window mode and over HTTP in serve
// mode, so every asset is addressed relative to the page.
export default defineConfig({
  base: './',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    // WebKitGTK and Chromium support module preloading themselves; the polyfill would only add bytes.
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
  },
});
