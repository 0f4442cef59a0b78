// "Size by capacity": sites with an MW capacity grouped per layer on a grid that follows the zoom, each
// group at its capacity-weighted centre, and the key's reference values.
import { layerOf, megawatts } from './kinds';
import type { Asset } from './schema';
import { britishNumber } from '../lib/number-formats';

export type Group = { layer: string; x: number; y: number; mw: number; members: Asset[] };

// The grid's cell in map units: finer as the scale grows, in steps of √2 so that groups stay put
// while zooming within one step.
export function cellSize(scale: number): number {
  const step = Math.SQRT2 ** Math.round(Math.log(scale) / Math.log(Math.SQRT2));
  return 36 / step;
}

export function groupByCapacity(
  assets: readonly Asset[],
  points: { get: (asset: Asset) => [number, number] },
  scale: number,
): Group[] {
  const cell = cellSize(scale);
  const groups = new Map<string, Group & { wx: number; wy: number }>();
  for (const asset of assets) {
    const mw = megawatts(asset);
    if (mw === null) continue;
    const point = points.get(asset);
    const layer = layerOf(asset);
    const key = `${layer}|${Math.floor(point[0] / cell)}|${Math.floor(point[1] / cell)}`;
    let group = groups.get(key);
    if (!group) groups.set(key, (group = { layer, x: 0, y: 0, mw: 0, wx: 0, wy: 0, members: [] }));
    group.mw += mw;
    group.wx += point[0] * mw;
    group.wy += point[1] * mw;
    group.members.push(asset);
  }
  return [...groups.values()].map(({ wx, wy, ...group }) => ({ ...group, x: wx / group.mw, y: wy / group.mw }));
}

export function groupRadius(mw: number, largest: number): number {
  return Math.max(2, (Math.sqrt(mw) * 24) / Math.sqrt(largest));
}

export function mwText(mw: number): string {
  if (mw >= 1000) return `${britishNumber(mw / 1000, { maximumFractionDigits: mw >= 10_000 ? 0 : 1 })} GW`;
  return `${britishNumber(mw, { maximumFractionDigits: mw >= 10 ? 0 : 1 })} MW`;
}

// The key's circles: the largest of 5, 2 and 1 times a power of ten not above the largest group, a
// tenth and a hundredth of it (at least 1 MW), those drawn at 14 px or less, plus the largest group.
export function keyValues(largest: number): number[] {
  if (largest <= 0) return [];
  const power = 10 ** Math.floor(Math.log10(largest));
  const top = [5, 2, 1].map((factor) => factor * power).find((value) => value <= largest) ?? power;
  const small = [top, top / 10, top / 100].filter((value) => value >= 1 && groupRadius(value, largest) <= 14);
  return [...small.sort((a, b) => a - b), largest];
}
