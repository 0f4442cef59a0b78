// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import type { EnergySnapshot } from '../energy/schema';
import { SnapshotSources } from './SnapshotSources';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const snapshot = {
  capturedAt: '2026-12-02T17:00:00Z',
  countries: [],
  sources: [
    {
      key: 'storage',
      name: 'Gas storage',
      date: '2026-12-01',
      url: 'https://example.org/storage',
      sample: true,
      attribution: 'Storage operators',
    },
  ],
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
    act(() =>
      createRoot(host).render(createElement(SnapshotSources, { snapshot, now: Date.parse('2026-12-02T18:00:00Z') })),
    );
    const rows = [...host.querySelectorAll('li')].map((row) => [...row.children].map((part) => part.textContent));
    expect(rows).toEqual([
      ['Gas storage', 'Source data', 'Gas day 1 Dec 2026 · Sample', 'Storage operators', 'All sites reported.'],
      ['LNG terminals', 'Partial · Source error', 'Gas day 1 Dec 2026', 'One terminal failed.'],
      ['Electricity', 'Day in progress', 'Reporting day 2 Dec 2026'],
      ['Day-ahead prices', 'Source error'],
      ['Weekly generation', 'Readings saved', 'Week ending 1 Dec 2026'],
    ]);
  });

  it('offers a source’s supplemental readings under "View {n} readings"', () => {
    const reading = {
      source: 'fingrid',
      place: 'FI',
      metric: 'wind',
      label: 'Wind generation',
      value: 12,
      unit: 'MWh',
      day: '2026-12-01',
      basis: 'Hourly energy',
      present: 24,
      expected: 24,
      revisions: [],
      url: 'https://example.org/request',
      termsUrl: 'https://example.org/terms',
      retrievedAt: '2026-12-02T07:30:00Z',
      note: '',
    };
    const withReadings = {
      ...snapshot,
      sources: [
        ...snapshot.sources,
        {
          key: 'fingrid',
          name: 'Fingrid',
          date: '2026-12-01',
          url: 'https://example.org/fingrid',
          sample: false,
          attribution: 'Fingrid open data',
        },
      ],
      supplementalReadings: [reading, { ...reading, metric: 'solar', label: 'Solar' }],
    } as unknown as EnergySnapshot;
    const host = document.createElement('div');
    act(() => createRoot(host).render(createElement(SnapshotSources, { snapshot: withReadings })));
    const summaries = [...host.querySelectorAll('.snapshot-source-readings > summary')].map(
      (summary) => summary.textContent,
    );
    expect(summaries).toEqual(['View 2 readings']);
    expect(host.querySelector('.snapshot-source-readings')!.textContent).toContain('Wind generation');
  });
});
