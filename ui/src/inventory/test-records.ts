// Small records and changes for the inventory's tests.
import type { Asset, Change } from './schema';

export function record(id: string, extra: Partial<Asset> = {}): Asset {
  return {
    id,
    name: id,
    country: 'DE',
    kind: id.startsWith('repd:') ? 'planning' : id.startsWith('jrc-hydro:') ? 'hydro' : 'generation',
    technology: 'Wind',
    coordinates: [10, 52],
    capacity: { value: 100, unit: 'MW' },
    source: 'Source',
    sourceUrl: 'https://example.org/source',
    vintage: '2026',
    status: 'Operating',
    details: {},
    ...extra,
  };
}

export function changeOf(id: string, asset: Asset, extra: Partial<Change> = {}): Change {
  return {
    id,
    asset,
    before: null,
    state: 'accepted',
    expected: 0,
    reason: 'Checked',
    proposedAt: '2026-12-01T10:00:00Z',
    reviewedAt: null,
    ...extra,
  };
}
