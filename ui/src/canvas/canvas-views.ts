// What the Data Canvas heads each view with: its label and how many things the open capture holds for it.
import type { EnergySnapshot } from '../energy/schema';
import { marketsOf } from '../futures/contracts';
import { viewLabels, type CanvasView } from './views';

// An inventory asset as far as the canvas counts and filters it.
export type CanvasAsset = { id: string; country: string };

const nouns: Record<CanvasView, [string, string]> = {
  grid: ['country', 'countries'],
  market: ['market', 'markets'],
  map: ['asset', 'assets'],
  tree: ['location', 'locations'],
};

// Without an inventory the map and tree have nothing of their own to count: assets stay uncounted.
export function viewCount(
  view: CanvasView,
  snapshot: EnergySnapshot,
  assets: readonly CanvasAsset[] | null,
): number | null {
  switch (view) {
    case 'grid':
      return snapshot.countries.length;
    case 'market':
      return marketsOf(snapshot.eexTrades ?? []).length;
    case 'map':
      return assets ? assets.length : null;
    case 'tree':
      return new Set([
        ...snapshot.countries.map((country) => country.code),
        ...(assets ?? []).map((asset) => asset.country),
      ]).size;
  }
}

// "{count} assets", or "{shown} of {count} assets" while the view's own filters leave out some of them.
export function countText(view: CanvasView, count: number, shown: number | null = null): string {
  const [one, many] = nouns[view];
  const noun = count === 1 ? one : many;
  return shown === null || shown === count ? `${count} ${noun}` : `${shown} of ${count} ${noun}`;
}

export function viewHeading(view: CanvasView): string {
  return viewLabels[view];
}
