// How the infrastructure views name, colour and describe an asset: kinds, offshore-wind phases,
// capacity texts and country names.
import { britishNumber } from '../lib/number-formats';
import type { Asset, AssetKind } from './schema';

export const kindNames: Record<AssetKind, string> = {
  generation: 'Generation sites',
  hydro: 'Hydro plants',
  storage: 'Gas storage',
  lng: 'LNG projects',
  planning: 'Energy planning projects',
};

export const kindColours: Record<AssetKind, string> = {
  generation: '#efb16c',
  hydro: '#67b6df',
  storage: '#a99ce3',
  lng: '#71c8ae',
  planning: '#78bdeb',
};

export const kindShortLabels: Record<AssetKind, string> = {
  generation: 'Generation',
  hydro: 'Hydro',
  storage: 'Gas storage',
  lng: 'LNG',
  planning: 'Planning',
};

// Hues none of the kinds nor the closed plants use, so that a phase is never read as a layer.
export const phaseColours: Record<string, string> = {
  Production: '#e6e35c',
  Planned: '#f0f0f0',
  Approved: '#e07ad8',
  Construction: '#ee6d4f',
  Dismantled: '#6b655e',
};

export const offshoreWindPrefix = 'emodnet-wind:';
export const planningPrefix = 'repd:';

export function isOffshoreWind(asset: Pick<Asset, 'id'>): boolean {
  return asset.id.startsWith(offshoreWindPrefix);
}

// The offshore-wind phase an asset is drawn in, or null for every other record.
export function phaseOf(asset: Pick<Asset, 'id' | 'status'>): string | null {
  return isOffshoreWind(asset) && asset.status in phaseColours ? asset.status : null;
}

// The layer of the plants the editions mark closed, drawn apart and summed apart from those in service.
export const closedLayer = 'closed';
export const closedColour = '#9da8af';
const closedStatus = /^Closed in (\d{4})\b/;

// The year a plant closed, as its edition's status gives it ("Closed in 2019 (...)"), or null for one in service
// or not known closed. Planning records and offshore farms have statuses of their own.
export function closedYear(asset: Pick<Asset, 'id' | 'status' | 'kind'>): number | null {
  if (asset.kind === 'planning' || isOffshoreWind(asset)) return null;
  const match = closedStatus.exec(asset.status);
  return match ? Number(match[1]) : null;
}

// A layer of points: a kind, an offshore-wind phase (drawn in the phase's colour) or the closed plants.
export function layerOf(asset: Pick<Asset, 'id' | 'status' | 'kind'>): string {
  const phase = phaseOf(asset);
  if (phase) return `phase:${phase}`;
  return closedYear(asset) === null ? asset.kind : closedLayer;
}

export function layerColour(layer: string): string {
  if (layer === closedLayer) return closedColour;
  return layer.startsWith('phase:') ? phaseColours[layer.slice(6)] : kindColours[layer as AssetKind];
}

// A planned offshore wind farm at 0 MW has no capacity of its own yet.
export function shownCapacity(asset: Pick<Asset, 'id' | 'status' | 'capacity'>): Asset['capacity'] | null {
  if (!asset.capacity) return null;
  if (isOffshoreWind(asset) && asset.status === 'Planned' && asset.capacity.value === 0) return null;
  return asset.capacity;
}

// MW capacity above 0, the only kind a circle is sized by.
export function megawatts(asset: Pick<Asset, 'id' | 'status' | 'capacity'>): number | null {
  const capacity = shownCapacity(asset);
  return capacity && capacity.unit === 'MW' && capacity.value > 0 ? capacity.value : null;
}

export function numberText(value: number, decimals = 3): string {
  return britishNumber(value, { maximumFractionDigits: decimals });
}

export function capacityText(asset: Pick<Asset, 'id' | 'status' | 'capacity' | 'kind'>): string {
  const capacity = shownCapacity(asset);
  if (capacity) return `${numberText(capacity.value)} ${capacity.unit}`;
  return asset.kind === 'planning' || (isOffshoreWind(asset) && asset.status === 'Planned') ? 'Unreported' : '—';
}

const regionNames = new Intl.DisplayNames(['en'], { type: 'region', fallback: 'code' });
// Tens of thousands of records share a few dozen codes; the lookup is slow enough to keep.
const names = new Map<string, string>([['XX', 'Unassigned']]);

export function countryName(code: string): string {
  let name = names.get(code);
  if (name === undefined) {
    try {
      name = regionNames.of(code) ?? code;
    } catch {
      name = code;
    }
    names.set(code, name);
  }
  return name;
}
