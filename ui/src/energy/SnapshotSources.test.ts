// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import type { EnergySnapshot } from './schema';
import { SnapshotSources } from './SnapshotSources';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const snapshot = {
  capturedAt: '2026-12-02T17:00:00Z',
  countries: [],
  sources: [{ key: 'storage', name: 'Gas storage', date: '2026-12-01', url: 'https://example.org/storage', sample: true, attribution: 'Storage operators' }],
  feedResults: [
    { key: 'storage', status: 'available', detail: 'All sites reported.', outcome: 'reported' },
    { key: 'lng', status: 'partial', detail: 'One terminal failed.', outcome: 'error', reportedDate: '2026-12-01' },
    { key: 'electricity', status: 'unavailable', detail: '', outcome: 'noData', reportedDate: '2026-12-02' },
    { key: 'prices', status: 'unavailable', detail: '', outcome: 'error' },
    { key: 'generationWeek', status: 'available', detail: '', outcome: 'reported', reportedDate: '2026-12-01' },
  ],
} as unknown as EnergySnapshot;

describe('snapshot sources', () => {
  it('lists the sources, then each feed without one with what became of it', () => {
    const host = document.createElement('div');
    act(() => createRoot(host).render(createElement(SnapshotSources, { snapshot, now: Date.parse('2026-12-02T18:00:00Z') })));
    const rows = [...host.querySelectorAll('li')].map((row) => [...row.children].map((part) => part.textContent));
    expect(rows).toEqual([
      ['Gas storage', 'Source data', 'Gas day 1 Dec 2026 · Sample', 'Storage operators', 'All sites reported.'],
      ['LNG terminals', 'Partial · Source error', 'Gas day 1 Dec 2026', 'One terminal failed.'],
      ['Electricity', 'Day in progress', 'Reporting day 2 Dec 2026'],
      ['Day-ahead prices', 'Source error'],
      ['Weekly generation', 'Readings saved', 'Week ending 1 Dec 2026'],
    ]);
  });
});
