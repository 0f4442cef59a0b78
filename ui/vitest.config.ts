// Unit tests of the page's pure pieces; they run in Node without a browser.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['src/**/*.test.ts', 'lint/**/*.test.js'],
    environment: 'node',
  },
});
