// Build-time assets the page fetches as hashed files: the projected outlines of the map and the atlas,
// and the built-in infrastructure editions in the page's column form (the planning edition
// gzip-compressed, as the page reads it), made from the inventory's own files, which the back end reads.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import type { Plugin } from 'vite';
import type { Topology } from 'topojson-specification';
import { buildOutlines } from './src/inventory/outlines-build.ts';
import { editionAsset } from './src/inventory/edition-columns.ts';

const here = import.meta.dirname;
const catalogueData = resolve(here, '../energy/catalogue/data');

type Asset = { key: string; name: string; source: () => Uint8Array | string };

function editionColumns(file: string): string {
  return editionAsset(JSON.parse(readFileSync(resolve(catalogueData, file), 'utf8')));
}

const modules: Record<string, Asset[]> = {
  'virtual:atlas-outlines': [
    {
      key: 'default',
      name: 'atlas-outlines.json',
      source: () =>
        JSON.stringify(
          buildOutlines(
            JSON.parse(readFileSync(resolve(here, 'node_modules/world-atlas/countries-50m.json'), 'utf8')) as Topology,
          ),
        ),
    },
  ],
  'virtual:infrastructure-editions': [
    { key: 'main', name: 'main-edition.json', source: () => editionColumns('main-edition.json') },
    {
      key: 'offshoreWind',
      name: 'offshore-wind-edition.json',
      source: () => editionColumns('offshore-wind-edition.json'),
    },
    { key: 'planning', name: 'repd-edition.json.gz', source: () => gzipSync(editionColumns('repd-edition.json')) },
  ],
};

// The files these assets are made from, so that a changed edition rebuilds the page.
export const generatedSources = [
  resolve(catalogueData, 'main-edition.json'),
  resolve(catalogueData, 'offshore-wind-edition.json'),
  resolve(catalogueData, 'repd-edition.json'),
];

const servePrefix = '/@ampora-generated/';

export function generatedAssets(): Plugin {
  let serving = false;
  return {
    name: 'ampora-generated-assets',
    configResolved(config) {
      serving = config.command === 'serve';
    },
    resolveId(id) {
      return id in modules ? `\0${id}` : null;
    },
    load(id) {
      if (!id.startsWith('\0')) return null;
      const assets = modules[id.slice(1)];
      if (!assets) return null;
      const url = (asset: Asset) => {
        if (serving) return JSON.stringify(servePrefix + asset.name);
        for (const file of generatedSources) this.addWatchFile(file);
        return `import.meta.ROLLUP_FILE_URL_${this.emitFile({ type: 'asset', name: asset.name, source: asset.source() })}`;
      };
      if (assets.length === 1 && assets[0].key === 'default') return `export default ${url(assets[0])};`;
      return `export default { ${assets.map((asset) => `${asset.key}: ${url(asset)}`).join(', ')} };`;
    },
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const name = request.url?.startsWith(servePrefix) ? request.url.slice(servePrefix.length) : null;
        const asset = name
          ? Object.values(modules)
              .flat()
              .find((candidate) => candidate.name === name)
          : undefined;
        if (!asset) return next();
        response.setHeader('Content-Type', name!.endsWith('.json') ? 'application/json' : 'application/octet-stream');
        response.end(asset.source());
      });
    },
  };
}
