import { describe, expect, it } from 'vitest';
import type { SnapshotEntry } from './catalogue-rows';
import { dayCoverage, mainSources, sourceCoverageByDay } from './day-coverage';

type Feed = SnapshotEntry['feeds'][number];

function feed(key: string, fields: Partial<Feed> = {}): Feed {
  return { key, status: 'full', outcome: 'reported', detail: '', attempted: true, ...fields };
}

function row(feeds: Feed[], requestedDate: string | null = '2026-12-01'): SnapshotEntry {
  return {
    id: 'r',
    capturedAt: '2026-12-02T00:00:00Z',
    requestedDate,
    archived: false,
    bundled: false,
    coverage: 'partial',
    feeds,
  };
}

const allMain = mainSources.map((key) => feed(key));

describe('day coverage', () => {
  it.each([
    ['all five main sources full', [row(allMain)], '2026-12-01', 'full'],
    [
      'one main source partial',
      [row([...allMain.slice(1), feed('storage', { status: 'partial' })])],
      '2026-12-01',
      'partial',
    ],
    [
      'a partial row beside a full one',
      [row([feed('storage', { status: 'partial' })]), row(allMain)],
      '2026-12-01',
      'full',
    ],
    ['four main sources', [row(allMain.slice(1))], '2026-12-01', 'partial'],
    [
      'a source reported for another day',
      [row([feed('lng', { reportedDate: '2026-11-30' })])],
      '2026-11-30',
      'partial',
    ],
    ['a reported coverage of none', [row([feed('lng', { reportedCoverage: 'none' })])], '2026-12-01', 'none'],
    ['climate normals only', [row([feed('copernicusPecd')])], '2026-12-01', 'none'],
    ['a latest-feeds row without reported days', [row(allMain, null)], '2026-12-01', 'none'],
  ])('%s', (_name, rows, day, coverage) => {
    expect(dayCoverage(sourceCoverageByDay(rows).get(day))).toBe(coverage);
  });
});
