// Build of the page: two entry pages, every other file under /assets/<name>-<hash>.<ext> with an
// 8-character URL-safe content hash, so that a changed asset always gets a new key.
import { resolve } from 'node:path';
import { defineConfig, type HtmlTagDescriptor, type IndexHtmlTransformContext, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { devProgram, devPort } from './dev-program.ts';
import { generatedAssets } from './generated-assets.ts';

const assetName = 'assets/[name]-[hash:8]';

type Bundle = NonNullable<IndexHtmlTransformContext['bundle']>;

// The Latin faces of both fonts are needed for the first paint.
const firstPaintFont = /^assets\/(geist-latin-wght-normal|ibm-plex-mono-latin-[45]00-normal)-[A-Za-z0-9_-]{8}\.woff2$/;

function fontLinks(bundle: Bundle): HtmlTagDescriptor[] {
  return Object.keys(bundle)
    .filter((file) => firstPaintFont.test(file))
    .sort()
    .map((file) => ({
      tag: 'link',
      attrs: { rel: 'preload', as: 'font', type: 'font/woff2', href: `/${file}`, crossorigin: '' },
      injectTo: 'head',
    }));
}

// The workspace's modules, which the page's script imports once it has asked for the start's capture,
// with their styles; those the page already names are left out.
const workspaceModule = /\/src\/workspace\/mount\.tsx$/;

function workspaceLinks(bundle: Bundle, html: string): HtmlTagDescriptor[] {
  const workspace = Object.values(bundle).find(
    (file) => file.type === 'chunk' && file.facadeModuleId !== null && workspaceModule.test(file.facadeModuleId),
  );
  if (!workspace) throw new Error('The workspace module is not a chunk of its own.');
  const scripts = new Set<string>();
  const styles = new Set<string>();
  const visit = (name: string) => {
    const chunk = bundle[name];
    if (chunk?.type !== 'chunk' || scripts.has(name)) return;
    scripts.add(name);
    chunk.viteMetadata?.importedCss.forEach((css) => styles.add(css));
    chunk.imports.forEach(visit);
  };
  visit(workspace.fileName);
  const link = (rel: string, file: string): HtmlTagDescriptor => ({
    tag: 'link',
    attrs: { rel, crossorigin: '', href: `/${file}` },
    injectTo: 'head',
  });
  const unnamed = (file: string) => !html.includes(`/${file}"`);
  return [
    ...[...scripts].filter(unnamed).map((file) => link('modulepreload', file)),
    ...[...styles].filter(unnamed).map((file) => link('stylesheet', file)),
  ];
}

// What the first paint needs is fetched beside the page's script rather than after it has run.
function preloadFirstPaint(): Plugin {
  return {
    name: 'ampora-preload-first-paint',
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        if (!context.bundle || !context.path.endsWith('/index.html')) return [];
        return [...fontLinks(context.bundle), ...workspaceLinks(context.bundle, html)];
      },
    },
  };
}

// Vite's warning about chunks over 800 kB, except for the workbook runtime: Univer alone is over 6 MB, and it
// loads only when a workbook or a sheet panel opens, never with the page.
const chunkLimit = 800_000;
const loadedWithAWorkbook = /^assets\/sheet-runtime-/;
function chunkSizeWarning(): Plugin {
  return {
    name: 'ampora-chunk-size',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const file of Object.values(bundle)) {
        if (file.type !== 'chunk' || file.code.length <= chunkLimit || loadedWithAWorkbook.test(file.fileName))
          continue;
        this.warn(
          `${file.fileName} is ${Math.round(file.code.length / 1000)} kB, over ${chunkLimit / 1000} kB: load what the page does not need at once with import().`,
        );
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), preloadFirstPaint(), generatedAssets(), chunkSizeWarning(), devProgram()],
  base: '/',
  // Charts get D3 as source text for their sandbox; the package does not export its browser build.
  resolve: {
    alias: [
      {
        find: /^d3-browser-build(?=\?|$)/,
        replacement: resolve(import.meta.dirname, 'node_modules/d3/dist/d3.min.js'),
      },
    ],
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // Checked by chunkSizeWarning above.
    chunkSizeWarningLimit: 10_000,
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
  // `npm run dev` (dev-program.ts). The energy views import the back end's own data files (the board
  // registry, the bundled capture).
  server: {
    port: devPort,
    strictPort: true,
    fs: {
      allow: [
        import.meta.dirname,
        resolve(import.meta.dirname, '../energy/sources/data'),
        resolve(import.meta.dirname, '../energy/catalogue/data'),
      ],
    },
  },
});
