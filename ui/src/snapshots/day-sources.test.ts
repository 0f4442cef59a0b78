import { describe, expect, it } from 'vitest';
import { buildDayIndex } from './day-index';
import { additionalSources, daySourceStatus, feedsFor, otherReportedDays } from './day-sources';
import { feed, row } from './fixtures';

const date = '2026-03-10';
const rows = [
  row('a', {
    requestedDate: date,
    feeds: [
      feed('storage', { reportedDate: '2026-03-09', outcome: 'otherDay' }),
      feed('prices', { outcome: 'error', status: 'partial', reportedDate: date }),
      feed('electricity', { status: 'none', outcome: 'noData' }),
      feed('elexon', { reportedDate: date }),
    ],
  }),
];
const state = buildDayIndex(rows).get(date)!;

describe('sources of a day', () => {
  it.each([
    ['prices', 'Partial · Source error'],
    ['electricity', 'Day in progress'],
    ['storage', 'No data'],
    ['lng', 'Not loaded'],
  ])('%s reads %s', (key, text) => {
    expect(daySourceStatus(key, state, feedsFor(rows, key), date, date)).toBe(text);
  });

  it('lists other reported days and leaves the day itself out', () => {
    expect(otherReportedDays(feedsFor(rows, 'storage'), date, 'storage')).toEqual([
      { day: '2026-03-09', coverage: 'Full' },
    ]);
    expect(otherReportedDays(feedsFor(rows, 'elexon'), date, 'elexon')).toEqual([]);
  });

  it('offers supplemental sources with coverage, feeds or a switch on', () => {
    expect(additionalSources(state, rows, { fingrid: true })).toEqual(['elexon', 'fingrid', 'copernicusPecd']);
  });
});
