import { describe, expect, it } from 'vitest';
import { feed, row } from './fixtures';
import { captureSources, feedStatus } from './source-status';

const today = '2026-03-10';

describe('source status', () => {
  it.each<[string, ReturnType<typeof feed>, string]>([
    ['a failed feed', feed('prices', { outcome: 'error', status: 'none' }), 'Source error'],
    ['a failed feed with some data', feed('prices', { outcome: 'error', status: 'partial' }), 'Partial · Source error'],
    ['a sample', feed('storage', { outcome: 'sample' }), 'Sample'],
    [
      'electricity today',
      feed('electricity', { status: 'none', outcome: 'noData', reportedDate: today }),
      'Day in progress',
    ],
    [
      'the week today',
      feed('generationWeek', { status: 'none', outcome: 'noData', reportedDate: today }),
      'Week in progress',
    ],
    ['an empty feed', feed('lng', { status: 'none', outcome: 'noData' }), 'No data'],
    ['a source not tried', feed('lng', { status: 'none', outcome: 'noData', attempted: false }), 'Not loaded'],
    ['reported coverage', feed('lng', { status: 'full', reportedCoverage: 'partial' }), 'Partial'],
  ])('%s', (_name, entry, text) => {
    expect(feedStatus(entry, today)).toBe(text);
  });

  it('lists the row feeds, then enabled sources it lacks', () => {
    const entry = row('a', { feeds: [feed('prices'), feed('elexon')] });
    const keys = captureSources(entry, { elexon: true, fingrid: true, netzProjections: true }).map((f) => f.key);
    expect(keys).toEqual([
      'prices',
      'elexon',
      'marketBoard',
      'storage',
      'lng',
      'electricity',
      'generationWeek',
      'fingrid',
      'copernicusPecd',
      'netzSolar',
      'netzWindOnshore',
      'netzWindOffshore',
    ]);
  });
});
