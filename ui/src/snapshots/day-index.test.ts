import { describe, expect, it } from 'vitest';
import { buildDayIndexes, dayAvailable, dayView, rowPasses, type SnapshotFilter } from './day-index';
import { feed, mainFeeds, row } from './fixtures';

const today = '2026-03-10';

describe('day index', () => {
  it.each([
    ['all five main sources full', mainFeeds('2026-03-05'), 'full'],
    ['one main source partial', mainFeeds('2026-03-05', { lng: { status: 'partial' } }), 'partial'],
    ['a full market board alone', [feed('marketBoard', { reportedDate: '2026-03-05' })], 'partial'],
    [
      'reported coverage before status',
      mainFeeds('2026-03-05', { prices: { status: 'full', reportedCoverage: 'partial' } }),
      'partial',
    ],
    ['every feed without coverage', [feed('storage', { reportedDate: '2026-03-05', status: 'none' })], 'none'],
  ])('%s', (_name, feeds, coverage) => {
    const { live } = buildDayIndexes([row('a', { requestedDate: '2026-03-05', feeds })]);
    expect(live.get('2026-03-05')?.coverage).toBe(coverage);
  });

  it('keeps a full source full when a later row has it partial', () => {
    const rows = [
      row('a', { requestedDate: '2026-03-05', feeds: mainFeeds('2026-03-05') }),
      row('b', { requestedDate: '2026-03-05', feeds: mainFeeds('2026-03-05', { storage: { status: 'partial' } }) }),
    ];
    const day = buildDayIndexes(rows).live.get('2026-03-05')!;
    expect(day.coverage).toBe('full');
    expect(day.rows.map((r) => r.id)).toEqual([rows[0].id, rows[1].id]);
  });

  it('marks yesterday from a latest-feeds capture without a requested day', () => {
    const latest = row('latest', { feeds: mainFeeds('2026-03-09') });
    const { live } = buildDayIndexes([latest]);
    expect(live.get('2026-03-09')?.coverage).toBe('full');
    expect(live.get('2026-03-09')?.rows).toEqual([latest]);
    expect(dayAvailable(buildDayIndexes([latest]), '2026-03-09', 'loaded', today)).toBe(true);
  });

  it('files a feed without a reported day under the requested day unless it has nothing', () => {
    const feeds = [feed('storage'), feed('lng', { status: 'none', outcome: 'noData' })];
    const { live } = buildDayIndexes([row('a', { requestedDate: '2026-03-04', feeds })]);
    expect([...live.get('2026-03-04')!.sources.keys()]).toEqual(['storage']);
  });

  it('leaves climate normals out and flags source errors', () => {
    const feeds = [
      feed('copernicusPecd', { reportedDate: '2026-03-01' }),
      feed('prices', { status: 'none', outcome: 'error' }),
    ];
    const { live } = buildDayIndexes([row('a', { requestedDate: '2026-03-04', feeds })]);
    expect(live.has('2026-03-01')).toBe(false);
    expect(live.get('2026-03-04')).toMatchObject({ coverage: 'none', hasError: true });
  });

  const archivedOnly = buildDayIndexes([
    row('old', { requestedDate: '2026-03-02', archived: true, feeds: mainFeeds('2026-03-02') }),
    row('live', { requestedDate: '2026-03-03', feeds: mainFeeds('2026-03-03') }),
  ]);

  it.each<[SnapshotFilter, string, boolean]>([
    ['all', '2026-03-02', true],
    ['loaded', '2026-03-02', false],
    ['missing', '2026-03-02', false],
    ['archived', '2026-03-02', true],
    ['archived', '2026-03-03', false],
    ['loaded', '2026-03-03', true],
    ['missing', '2026-03-01', true],
    ['all', '2026-03-11', false],
  ])('under %s, %s is offered: %s', (filter, day, offered) => {
    expect(dayAvailable(archivedOnly, day, filter, today)).toBe(offered);
  });

  it('marks an archived-only day as archived under All and Archived', () => {
    expect(dayView(archivedOnly, '2026-03-02', 'all').mark).toBe('archived');
    expect(dayView(archivedOnly, '2026-03-02', 'archived').mark).toBe('archived');
    expect(dayView(archivedOnly, '2026-03-03', 'all').mark).toBe('full');
  });

  it('matches days by date, label or matching rows', () => {
    expect(dayAvailable(archivedOnly, '2026-03-03', 'all', today, '03-03')).toBe(true);
    expect(dayAvailable(archivedOnly, '2026-03-03', 'all', today, '3 Mar 2026')).toBe(true);
    expect(dayAvailable(archivedOnly, '2026-03-03', 'all', today, 'gas storage')).toBe(true);
    expect(dayAvailable(archivedOnly, '2026-03-03', 'all', today, 'elexon')).toBe(false);
  });
});

describe('row filter', () => {
  const empty = row('empty', { requestedDate: '2026-03-01', coverage: 'none' });
  const failing = row('failing', {
    coverage: 'partial',
    feeds: [feed('prices', { outcome: 'error', status: 'none' })],
  });
  const archived = row('archived', { archived: true, requestedDate: '2026-02-01' });
  it.each<[string, ReturnType<typeof row>, SnapshotFilter, boolean]>([
    ['empty row under loaded', empty, 'loaded', false],
    ['empty row under missing', empty, 'missing', true],
    ['partial row under partial', failing, 'partial', true],
    ['failing row under errors', failing, 'errors', true],
    ['archived row under all', archived, 'all', false],
    ['archived row under archived', archived, 'archived', true],
    ['live row under archived', empty, 'archived', false],
  ])('%s', (_name, entry, filter, passes) => {
    expect(rowPasses(entry, filter, '')).toBe(passes);
  });

  it('searches the label, times and feeds', () => {
    expect(rowPasses(empty, 'all', '  1 MAR 2026 ')).toBe(true);
    expect(rowPasses(failing, 'all', 'latest feeds')).toBe(true);
    expect(rowPasses(failing, 'all', 'elexon')).toBe(false);
    expect(rowPasses(failing, 'all', 'day-ahead prices error')).toBe(true);
  });
});
