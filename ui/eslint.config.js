// The page's lint: typescript-eslint's recommended rules, React's rules of hooks and hook dependency
// lists, and the order of the folders of src/. `npm run lint` runs it over the whole of ui/.
import path from 'node:path';
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import { defineConfig } from 'eslint/config';
import { folderOrder } from './lint/folder-order.js';

// The folders of src/ from the bottom up: each may import from itself and the folders before it.
const folders = [
  'test-support',
  'styles',
  'registers',
  'bridge',
  'lib',
  'layout',
  'library',
  'notes',
  'charts',
  'energy',
  'device-settings',
  'snapshots',
  'readings',
  'futures',
  'canvas',
  'readers',
  'deliverables',
  'agent',
  'visualization',
  'inventory',
  'tree',
  'board',
  'atlas',
  'settings',
  'panel',
  'workspace',
];

export default defineConfig(
  { ignores: ['dist/', 'node_modules/', 'test-results/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      // As TypeScript's own check: a parameter or variable named with a leading "_" is unused on purpose.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    // A test may import whatever it exercises, as the C++ tests under tests/ may include anything.
    ignores: ['src/**/*.test.{ts,tsx}'],
    plugins: { ampora: { rules: { 'folder-order': folderOrder } } },
    rules: {
      'ampora/folder-order': ['error', { root: path.join(import.meta.dirname, 'src'), order: folders }],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['*.{ts,js}', 'e2e/**/*.{ts,mjs}', 'lint/**/*.js'],
    languageOptions: { globals: globals.node },
  },
  {
    // A visualization fixture runs in the visualization frame, which hands it d3 and its root element.
    files: ['e2e/fixtures/*.d3.js'],
    languageOptions: { globals: { d3: 'readonly', root: 'readonly' } },
  },
);
