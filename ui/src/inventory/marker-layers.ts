// The map's dots, layer by layer, as the projected points of their assets. A whole list's layers are
// made once and kept with the list (the inventory makes them ahead, while the page is idle), so that
// drawing the map, on its first paint and on every pan and zoom, only places their dots.
import { layerOf } from './kinds';
import { project } from './projection';
import type { Asset } from './schema';

// Map units of each dot in turn: x, y, x, y, …
export type MarkerLayer = { layer: string; points: Float32Array };

const madeFor = new WeakMap<readonly Asset[], MarkerLayer[]>();
const nothingLeftOut: ReadonlySet<string> = new Set();

function makeMarkerLayers(assets: readonly Asset[], leftOut: ReadonlySet<string>): MarkerLayer[] {
  const layers = new Map<string, number[]>();
  for (const asset of assets) {
    if (leftOut.size && leftOut.has(asset.id)) continue;
    const layer = layerOf(asset);
    let points = layers.get(layer);
    if (!points) layers.set(layer, (points = []));
    const [x, y] = project(asset.coordinates[0], asset.coordinates[1]);
    points.push(x, y);
  }
  return [...layers.entries()].map(([layer, points]) => ({ layer, points: Float32Array.from(points) }));
}

// The layers of `assets` without those `leftOut` (drawn as capacity groups instead), in the order their
// first asset comes in the list.
export function markerLayers(assets: readonly Asset[], leftOut: ReadonlySet<string> = nothingLeftOut): MarkerLayer[] {
  if (leftOut.size) return makeMarkerLayers(assets, leftOut);
  let layers = madeFor.get(assets);
  if (!layers) madeFor.set(assets, (layers = makeMarkerLayers(assets, leftOut)));
  return layers;
}
