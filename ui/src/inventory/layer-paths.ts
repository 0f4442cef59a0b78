// The map's dots as one path of zero-length strokes per layer, so the browser draws tens of thousands of
// dots at once. The paths of a whole list are kept with the list: opening the map again, or after the
// inventory made them ahead, only draws them.
import { layerOf } from './kinds';
import { project } from './projection';
import type { Asset } from './schema';

export type LayerPath = { layer: string; d: string };

const madeFor = new WeakMap<readonly Asset[], LayerPath[]>();
const nothingLeftOut: ReadonlySet<string> = new Set();

function makeLayerPaths(assets: readonly Asset[], leftOut: ReadonlySet<string>): LayerPath[] {
  const paths = new Map<string, string[]>();
  for (const asset of assets) {
    if (leftOut.size && leftOut.has(asset.id)) continue;
    // Projected here without keeping the point: most dots are never hovered.
    const [x, y] = project(asset.coordinates[0], asset.coordinates[1]);
    const layer = layerOf(asset);
    let parts = paths.get(layer);
    if (!parts) paths.set(layer, (parts = []));
    // Whole tenths of a map unit (the path is drawn at a tenth): whole numbers become text far
    // faster than fractions, over tens of thousands of dots.
    parts.push(`M${Math.round(x * 10)} ${Math.round(y * 10)}h0`);
  }
  return [...paths.entries()].map(([layer, parts]) => ({ layer, d: parts.join('') }));
}

// The paths of `assets` without those `leftOut` (drawn as capacity groups instead).
export function layerPaths(assets: readonly Asset[], leftOut: ReadonlySet<string> = nothingLeftOut): LayerPath[] {
  if (leftOut.size) return makeLayerPaths(assets, leftOut);
  let paths = madeFor.get(assets);
  if (!paths) madeFor.set(assets, (paths = makeLayerPaths(assets, leftOut)));
  return paths;
}
