import { describe, expect, it, vi } from 'vitest';
import { futureDayMessage, hourlyCache, isStale, loadHourlyDay, loadPlan } from './hourly-cache';
import { parseHourlyReply } from './hourly-day';
import { flat, hourlyDay, withHour, zone } from './hourly-fixtures';
import { selectionSeries, stackTotals } from './hourly-series';
import { hourlyTables, summarySentence } from './hourly-texts';
import { publishedHourlyDay } from './published-board';

const now = Date.parse('2026-12-17T12:00:00Z');
const minutesAgo = (minutes: number) => new Date(now - minutes * 60_000).toISOString();

describe('hourly day freshness', () => {
  it.each([
    ['today, updated 14 minutes ago', '2026-12-17', minutesAgo(14), false],
    ['today, updated 16 minutes ago', '2026-12-17', minutesAgo(16), true],
    ['today, unreadable update time', '2026-12-17', 'soon', true],
    ['yesterday, updated long ago', '2026-12-16', '2026-12-16T01:00:00Z', false],
  ])('%s: stale %s', (_, day, updatedAt, stale) => {
    expect(isStale(day, hourlyDay(day, {}, {}, updatedAt), now)).toBe(stale);
  });

  it('always reloads a cached "no readings" for today, never for an earlier day', () => {
    expect(isStale('2026-12-17', null, now)).toBe(true);
    expect(isStale('2026-12-10', null, now)).toBe(false);
  });

  it('plans a load for an uncached day, a refresh for stale today, nothing for a future day', () => {
    hourlyCache.clear();
    expect(loadPlan('2026-12-18', now)).toBe('none');
    expect(loadPlan('2026-12-15', now)).toBe('load');
    hourlyCache.set('2026-12-17', hourlyDay('2026-12-17', {}, {}, minutesAgo(16)));
    expect(loadPlan('2026-12-17', now)).toBe('refresh');
    hourlyCache.set('2026-12-17', hourlyDay('2026-12-17', {}, {}, minutesAgo(14)));
    expect(loadPlan('2026-12-17', now)).toBe('none');
  });
});

describe('loading an hourly day', () => {
  it('refuses a future day before asking anything', async () => {
    const invoke = vi.fn();
    await expect(loadHourlyDay('2026-12-18', false, { desktop: true, invoke, now: () => now })).rejects.toThrow(
      futureDayMessage,
    );
    expect(invoke).not.toHaveBeenCalled();
  });

  it("asks the back end with a boolean refresh, checks the reply and tells the day's views", async () => {
    const day = hourlyDay('2026-12-15', { AT: zone(['AT'], flat(6000)) });
    const invoke = vi.fn().mockResolvedValue({ ...day, extra: 'dropped' });
    const told = vi.fn();
    const stop = hourlyCache.subscribe('2026-12-15', told);
    const answer = await loadHourlyDay('2026-12-15', true, { desktop: true, invoke, now: () => now });
    stop();
    expect(invoke).toHaveBeenCalledWith('energy_hourly_day', { day: '2026-12-15', refresh: true });
    expect(answer).toEqual(day);
    expect(hourlyCache.get('2026-12-15')).toEqual(day);
    expect(told).toHaveBeenCalledTimes(1);
  });

  it('shares one request between views that load the same day together', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    const loader = { desktop: true, invoke, now: () => now };
    await Promise.all([loadHourlyDay('2026-12-12', false, loader), loadHourlyDay('2026-12-12', false, loader)]);
    await loadHourlyDay('2026-12-12', false, loader);
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it('turns a reply that fails its check into an error', async () => {
    const invoke = vi.fn().mockResolvedValue({ ...hourlyDay('2026-12-14', {}), hours: [1, 2] });
    await expect(loadHourlyDay('2026-12-14', false, { desktop: true, invoke, now: () => now })).rejects.toThrow(
      /^The reply of energy_hourly_day is not valid \(hours/,
    );
  });

  it('reads the published board outside the desktop shell', async () => {
    const board = {
      day: '2026-12-14',
      zones: [{ code: 'AT', countries: ['AT'], loadMw: [5000, 'x'], priceCurrency: 'EUR', hourlyPriceEur: flat(90) }],
    };
    const fetcher = vi.fn().mockResolvedValue(new Response(JSON.stringify(board)));
    const answer = await loadHourlyDay('2026-12-14', false, {
      desktop: false,
      invoke: vi.fn(),
      fetcher,
      now: () => now,
    });
    expect(String(fetcher.mock.calls[0][0])).toMatch(/\/entsoe\/board\?date=2026-12-14$/);
    expect(answer?.zones.AT.loadMw.slice(0, 3)).toEqual([5000, null, null]);
    expect(answer?.zones.AT.priceEur?.[0]).toBe(90);
    const refused = vi.fn().mockResolvedValue(new Response('', { status: 503 }));
    await expect(
      loadHourlyDay('2026-12-13', false, { desktop: false, invoke: vi.fn(), fetcher: refused, now: () => now }),
    ).rejects.toThrow('The provider returned HTTP 503.');
  });
});

describe('published boards', () => {
  it.each([
    ['no day', { zones: [] }, 'The provider returned a board without a day.'],
    ['not an object', [], 'The provider returned a board without a day.'],
  ])('refuses a board with %s', (_, board, message) => {
    expect(() => publishedHourlyDay(board, 'now')).toThrow(message);
  });

  it('keeps prices only in euros and gives null without readings', () => {
    const priced = publishedHourlyDay(
      {
        day: '2026-12-14',
        zones: [{ code: 'CH', loadMw: flat(7000), priceCurrency: 'CHF', hourlyPriceEur: flat(80) }],
      },
      'now',
    );
    expect(priced?.zones.CH.priceEur).toBeUndefined();
    expect(publishedHourlyDay({ day: '2026-12-14', zones: [{ code: 'CH', loadMw: flat(null) }] }, 'now')).toBeNull();
    expect(
      publishedHourlyDay({ day: '2026-12-14', sample: true, zones: [{ code: 'CH', loadMw: flat(7000) }] }, 'now'),
    ).toBeNull();
  });
});

describe('series of a selection', () => {
  it('sums a country hour by hour and leaves an hour one zone lacks empty', () => {
    const day = hourlyDay('2026-12-15', {
      NO1: zone(['NO'], withHour(flat(4000), 5, null)),
      NO2: zone(['NO'], flat(3000), { source: 'direct', priceEur: flat(60) }),
      SE1: zone(['SE'], flat(1000)),
    });
    const series = selectionSeries(day, { kind: 'country', id: 'NO' });
    const load = series.lines[0].values;
    expect(load[4]).toBe(7);
    expect(load[5]).toBeNull();
    expect(series.prices).toEqual([]);
    expect(series.route).toBe('Morvane and Direct ENTSO-E API');
    expect(selectionSeries(day, { kind: 'country', id: 'FR' }).available).toBe(false);
  });

  it('draws a border net flow as forward minus reverse in GW', () => {
    const day = hourlyDay(
      '2026-12-15',
      { AT: zone(['AT'], flat(6000), { priceEur: flat(90) }) },
      {
        'AT-CH': { from: 'AT', to: 'CH', forwardMw: withHour(flat(300), 2, null), reverseMw: flat(500) },
      },
    );
    const series = selectionSeries(day, { kind: 'border', id: 'AT-CH' });
    expect(series.lines.map((line) => line.label)).toEqual(['AT → CH', 'CH → AT', 'Net flow · AT → CH']);
    expect(series.lines[1].dashed).toBe(true);
    expect(series.lines[2].values[0]).toBeCloseTo(-0.2);
    expect(series.lines[2].values[2]).toBeNull();
    expect(series.prices.map((price) => price.label)).toEqual(['AT price']);
  });

  it('gives no stack total for an hour where one reported fuel group is missing', () => {
    const base = zone(['AT'], flat(6000));
    base.generationMw.gas = withHour(flat(1000), 7, null);
    const series = selectionSeries(hourlyDay('2026-12-15', { AT: base }), { kind: 'zone', id: 'AT' });
    expect(series.stack.map((entry) => entry.label)).toEqual(['Gas-fired', 'Wind']);
    const totals = stackTotals(series.stack);
    expect(totals[6]).toBe(1.5);
    expect(totals[7]).toBeNull();
  });
});

describe('hourly words', () => {
  it.each([
    [flat(null), false, 'Generation: no reported hours.'],
    [
      withHour(withHour(flat(null), 0, 1.234), 9, 2.5),
      true,
      'Generation: 2 of 24 UTC hours reported. Latest 09:00 UTC hour 2.5 GW.',
    ],
    [
      withHour(flat(1.005), 23, 12.3456),
      false,
      'Generation: 24 of 24 UTC hours reported. Last 23:00 UTC hour 12.35 GW.',
    ],
  ])('summarises %#', (values, today, sentence) => {
    expect(summarySentence('Generation', values, 'GW', today)).toBe(sentence);
  });

  it('builds the tables the data calls for', () => {
    const series = selectionSeries(
      hourlyDay('2026-12-15', {
        AT: zone(['AT'], withHour(flat(6000), 3, null), {
          generationByTypeMw: { B19: flat(500), B04: flat(1000), B14: flat(null) },
        }),
      }),
      {
        kind: 'zone',
        id: 'AT',
      },
    );
    const tables = hourlyTables({ ...series, total: stackTotals(series.stack), stackLabel: 'Generation' });
    expect(tables.map((table) => table.title)).toEqual([
      'Show hourly values',
      'Show generation by fuel group',
      'Show generation by ENTSO-E production type',
    ]);
    expect(tables[0].columns).toEqual(['Load · GW', 'Generation · GW']);
    expect(tables[0].rows[3]).toEqual({ hour: '03:00', cells: ['Missing', '1.5'] });
    expect(tables[2].columns).toEqual(['Fossil gas · GW', 'Wind onshore · GW']);
  });

  it('checks a stored reply: null is no readings', () => {
    expect(parseHourlyReply(null, 'x')).toBeNull();
  });
});
