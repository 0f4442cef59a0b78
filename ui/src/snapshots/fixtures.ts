// Small catalogue rows for the snapshots tests.
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { Feed } from './rows';

export function feed(key: string, fields: Partial<Feed> = {}): Feed {
  return { key, status: 'full', outcome: 'reported', detail: '', attempted: true, ...fields };
}

export function row(id: string, fields: Partial<SnapshotEntry> = {}): SnapshotEntry {
  return {
    id: `disk-item-energy-capture-${id}`,
    capturedAt: '2026-03-10T08:00:00Z',
    requestedDate: null,
    archived: false,
    bundled: false,
    coverage: 'full',
    feeds: [],
    ...fields,
  };
}

export const mainFeeds = (day: string, overrides: Record<string, Partial<Feed>> = {}): Feed[] =>
  ['storage', 'lng', 'electricity', 'prices', 'generationWeek'].map((key) =>
    feed(key, { reportedDate: day, ...overrides[key] }),
  );
