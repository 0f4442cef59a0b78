import { describe, expect, it } from 'vitest';
import { z } from 'zod';
import { checkReply } from '../lib/replies';
import { parseSnapshotList, plainRow, snapshotEntry } from './catalogue-rows';

// A row as the back end writes it: absent days are null, not left out.
const row = {
  id: 'disk-item-energy-capture-day-2026-12-15-2026-12-16T06-00-00.000000000Z',
  capturedAt: '2026-12-16T06:00:00.000000000Z',
  requestedDate: '2026-12-15',
  boardDay: null,
  archived: false,
  bundled: false,
  coverage: 'none',
  feeds: [
    {
      attempted: false,
      reportedDate: null,
      reportedCoverage: 'none',
      outcome: 'noData',
      key: 'storage',
      status: 'none',
      detail: 'No readings saved.',
    },
  ],
};

describe('the catalogue rows', () => {
  it('accept a capture without a board, as the back end writes it', () => {
    expect(parseSnapshotList('list_energy_snapshots', [row])[0].boardDay).toBeNull();
    expect(
      parseSnapshotList('list_energy_snapshots', [{ ...row, requestedDate: null, boardDay: '2026-12-16' }])[0].boardDay,
    ).toBe('2026-12-16');
  });

  it('refuse a malformed row with the check message', () => {
    expect(() => parseSnapshotList('list_energy_snapshots', [{ ...row, boardDay: 16 }])).toThrow(
      /^The reply of list_energy_snapshots is not valid \(0\.boardDay: /,
    );
  });

  const feed = row.feeds[0];
  const week = {
    start: '2026-12-08',
    end: '2026-12-14',
    latestReadingDay: null,
    observedDays: 7,
    countriesWithTotal: 3,
  };
  it.each([
    ['as written', row, true],
    ['without a board day', { ...row, boardDay: undefined }, true],
    ['with keys the page does not name', { ...row, revision: 4 }, true],
    [
      'with a feed address and a sample',
      { ...row, feeds: [{ ...feed, sourceUrl: 'https://example.org', outcome: 'sample' }] },
      true,
    ],
    ['with a feed week', { ...row, feeds: [{ ...feed, week }] }, false],
    ['with a day that does not exist', { ...row, requestedDate: '2026-02-30' }, false],
    ['without its requested day', { ...row, requestedDate: undefined }, false],
    ['with an unknown coverage', { ...row, coverage: 'most' }, false],
    ['with a null reported coverage', { ...row, feeds: [{ ...feed, reportedCoverage: null }] }, false],
    ['with feeds that are not a list', { ...row, feeds: {} }, false],
    ['with archived as text', { ...row, archived: 'no' }, false],
  ])('checks a row %s by hand only where the schema agrees', (_name, candidate, plain) => {
    expect(plainRow(candidate)).toBe(plain);
    const bySchema = () => checkReply('list_energy_snapshots', z.array(snapshotEntry), [candidate]);
    const byList = () => parseSnapshotList('list_energy_snapshots', [candidate]);
    let expected: unknown;
    try {
      expected = bySchema();
    } catch (failure) {
      expect(byList).toThrow((failure as Error).message);
      return;
    }
    expect(byList()).toEqual(expected);
  });
});
