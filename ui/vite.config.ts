// Build of the page: two entry pages, every other file under /assets/<name>-<hash>.<ext> with an
// 8-character URL-safe content hash, so that a changed asset always gets a new key.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

const assetName = 'assets/[name]-[hash:8]';

export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    rolldownOptions: {
      input: {
        index: resolve(import.meta.dirname, 'index.html'),
        panel: resolve(import.meta.dirname, 'panel.html'),
      },
      output: {
        hashCharacters: 'base64',
        entryFileNames: `${assetName}.js`,
        chunkFileNames: `${assetName}.js`,
        assetFileNames: `${assetName}[extname]`,
      },
    },
  },
  server: { port: 1458, strictPort: true },
});
