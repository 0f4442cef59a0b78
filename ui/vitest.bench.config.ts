// The page's benchmarks (bench/page): the built program and Chromium, measured and reported, one
// file after another. Run with `npx vitest run -c vitest.bench.config.ts` in ui/.
import { resolve } from 'node:path';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    dir: resolve(import.meta.dirname, '..', 'bench', 'page'),
    include: ['**/*.bench.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
