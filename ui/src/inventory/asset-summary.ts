// What the map's toolbar shows of a list (its countries, in the order of their names, and how many
// assets of each kind it holds), kept with the list: the inventory makes them ahead while the page is
// idle, so that the map's first paint does not count tens of thousands of records.
import { countryName } from './kinds';
import type { Asset, AssetKind } from './schema';

export type AssetSummary = { countries: readonly string[]; kindCounts: ReadonlyMap<AssetKind, number> };

const madeFor = new WeakMap<readonly Asset[], AssetSummary>();

export function assetSummary(assets: readonly Asset[]): AssetSummary {
  let summary = madeFor.get(assets);
  if (summary) return summary;
  const codes = new Set<string>();
  const kindCounts = new Map<AssetKind, number>();
  for (const asset of assets) {
    codes.add(asset.country);
    kindCounts.set(asset.kind, (kindCounts.get(asset.kind) ?? 0) + 1);
  }
  const countries = [...codes].sort((a, b) => countryName(a).localeCompare(countryName(b)));
  madeFor.set(assets, (summary = { countries, kindCounts }));
  return summary;
}
