import { describe, expect, it, vi } from 'vitest';
import { marketDayHours } from './brussels';
import { countryFields, earliestDay, zoneFields, type HistoryField } from './history-fields';
import type { HistoryPoint, HistorySlice } from './history-slice';
import {
  loadHistory,
  loadSeasonalComparison,
  rangeProblem,
  sameDayIn,
  windows,
  type HistoryDeps,
} from './load-history';
import { mergePoints, rank } from './merge-points';
import { chooseProvider } from './provider-choice';
import { gasPoints, powerPoints, pricePoints } from './provider-points';
import { RangeCache } from './range-cache';
import { slicePoints } from './slice-points';

const field = (key: string, fields: readonly HistoryField[] = countryFields) =>
  fields.find((entry) => entry.key === key)!;
const point = (date: string, value: number | null, status: HistoryPoint['status'], source = 's'): HistoryPoint => ({
  date,
  value,
  status,
  source,
});

describe('Brussels market days', () => {
  it.each([
    ['2026-03-29', 23],
    ['2026-10-25', 25],
    ['2026-06-10', 24],
    ['2025-03-30', 23],
  ])('%s has %i hours', (day, hours) => {
    expect(marketDayHours(day)).toBe(hours);
  });
});

describe('range checks', () => {
  const today = '2026-12-17';
  it.each([
    ['a 90-day range ending today', '2026-09-19', today, null],
    ['a 91-day range', '2026-09-18', today, 'Choose 1 to 90 days through today.'],
    ['a range past today', '2026-12-10', '2026-12-18', 'Choose 1 to 90 days through today.'],
    ['a reversed range', '2026-12-10', '2026-12-09', 'Choose 1 to 90 days through today.'],
    ['an unreal day', '2026-02-30', '2026-03-02', 'Choose 1 to 90 days through today.'],
    ['a day before the earliest', '2014-12-30', '2015-01-05', 'Choose 2015-01-01 or later for this source.'],
  ])('%s', (_, from, to, message) => {
    expect(rangeProblem(field('demand'), from, to, today)).toBe(message);
  });

  it("knows each provider's earliest day", () => {
    expect([
      earliestDay(field('storageFill')),
      earliestDay(field('lngFill')),
      earliestDay(field('weeklyGeneration')),
    ]).toEqual(['2011-01-01', '2012-01-01', '2015-01-01']);
  });
});

describe('merging by rank', () => {
  const range = { from: '2026-12-01', to: '2026-12-31' };
  it.each([
    [
      'a reported provider day replaces a saved estimate',
      [point('2026-12-05', 1, 'Estimated', 'capture')],
      [point('2026-12-05', 2, 'Reported', 'provider')],
      false,
      'provider',
    ],
    [
      'the later of two reported points wins',
      [point('2026-12-05', 1, 'Reported', 'first'), point('2026-12-05', 2, 'Reported', 'second')],
      [],
      false,
      'second',
    ],
    [
      'a fallback reply does not replace an equal rank',
      [point('2026-12-05', 1, 'Partial', 'capture')],
      [point('2026-12-05', 3, 'Partial', 'fallback')],
      true,
      'capture',
    ],
    [
      'a fallback reply fills a better rank',
      [point('2026-12-05', null, 'Missing', 'capture')],
      [point('2026-12-05', 3, 'Partial', 'fallback')],
      true,
      'fallback',
    ],
    [
      'a value beats none whatever its status',
      [point('2026-12-05', null, 'Reported', 'none')],
      [point('2026-12-05', 4, 'Outside coverage', 'value')],
      false,
      'value',
    ],
  ])('%s', (_, saved, provider, fallback, winner) => {
    const kept = new Map<string, HistoryPoint>();
    mergePoints(kept, saved, range);
    mergePoints(kept, provider, range, fallback);
    expect(kept.get('2026-12-05')?.source).toBe(winner);
  });

  it('keeps only days of the range and ranks nothing below everything', () => {
    const kept = new Map<string, HistoryPoint>();
    mergePoints(kept, [point('2026-11-30', 1, 'Reported')], range);
    expect(kept.size).toBe(0);
    expect(rank(undefined)).toBe(-1);
  });
});

describe('leap days in the five-year comparison', () => {
  it.each([
    ['2028-02-29', 1, null],
    ['2028-02-29', 4, '2024-02-29'],
    ['2026-03-01', 2, '2024-03-01'],
  ])('%s, %i years back, is %s', (day, back, expected) => {
    expect(sameDayIn(day, back)).toBe(expected);
  });

  it('cuts candidates into windows of up to 90 days', () => {
    const days = Array.from({ length: 91 }, (_, index) =>
      new Date(Date.UTC(2023, 0, 1 + index)).toISOString().slice(0, 10),
    );
    expect(windows(days)).toEqual([
      { from: '2023-01-01', to: '2023-03-31' },
      { from: '2023-04-01', to: '2023-04-01' },
    ]);
  });
});

describe('provider choice', () => {
  it.each([
    ['a single-zone country asks for its zone', 'demand', 'AT', { provider: 'zone-power', area: 'AT' }],
    [
      'a country of single-country zones asks the country for demand',
      'demand',
      'NO',
      { provider: 'country-power', area: 'NO' },
    ],
    ['but not for gas-fired generation', 'gasGeneration', 'NO', null],
    ['a country in a shared zone has no power provider', 'demand', 'LU', null],
    ['country prices of a many-zone country have none', 'price', 'SE', null],
    ['country prices of a one-zone country', 'price', 'FR', { provider: 'country-price', area: 'FR' }],
    ['gas storage', 'storageFill', 'DE', { provider: 'agsi', area: 'DE' }],
  ])('%s', (_, key, place, expected) => {
    expect(chooseProvider(field(key), 'country', place)).toEqual(expected);
  });
});

describe('provider replies', () => {
  it('reads gas columns, net withdrawal and statuses, and refuses samples or duplicates', () => {
    const reply = {
      sample: false,
      code: 'AT',
      points: [
        { date: '2026-12-01', status: 'E' as const, full: 80, withdrawal: 300, injection: 20 },
        { date: '2026-12-02', status: 'N' as const, full: 79 },
      ],
    };
    expect(gasPoints(reply, field('netWithdrawal'), 'AT', ['2026-12-01', '2026-12-02', '2026-12-03'], 'agsi')).toEqual([
      point('2026-12-01', 280, 'Estimated', 'GIE AGSI+'),
      point('2026-12-02', null, 'Missing', 'GIE AGSI+'),
    ]);
    expect(() => gasPoints({ ...reply, sample: true }, field('storageFill'), 'AT', [], 'agsi')).toThrow(
      'The gas source returned sample data or a different country.',
    );
    expect(() =>
      gasPoints({ ...reply, points: [reply.points[0], reply.points[0]] }, field('storageFill'), 'AT', [], 'agsi'),
    ).toThrow('The provider returned duplicate reporting days.');
  });

  it.each([
    ['23 hours on the spring day', '2026-03-29', 23, 'Reported'],
    ['23 hours on an ordinary day', '2026-03-28', 23, 'Partial'],
    ['no hours', '2026-03-28', 0, 'Missing'],
  ])('reads a price with %s as %s', (_, day, hours, status) => {
    const reply = {
      sample: false,
      zone: { code: 'AT' },
      day: { date: '2026-03-30' },
      dailyAverages: [{ date: day, avgPrice: 80, hours }],
    };
    expect(pricePoints(reply, 'zone', 'AT', [day])[0].status).toBe(status);
  });

  it('marks price days outside the returned range and refuses a reply without its market day', () => {
    const reply = { sample: false, country: 'FR', date: '2026-12-10', dailyAverages: [] };
    expect(pricePoints(reply, 'country', 'FR', ['2026-12-11'])[0]).toEqual(
      point('2026-12-11', null, 'Outside returned range', 'ENTSO-E · range ends 2026-12-10'),
    );
    expect(() => pricePoints({ sample: false, country: 'FR', dailyAverages: null }, 'country', 'FR', [])).toThrow(
      'The price source did not identify its market day.',
    );
    expect(() => pricePoints(reply, 'country', 'DE', [])).toThrow(
      'The price source returned sample data or a different area.',
    );
  });

  it('derives power readings per day and refuses another period', () => {
    const days = ['2026-12-01', '2026-12-02'];
    const reply = {
      kind: 'zone' as const,
      place: 'AT',
      resolution: 'day' as const,
      coverage: [
        { present: 24, of: 24 },
        { present: 20, of: 24 },
      ],
      hours: days.map((day) => Date.parse(`${day}T00:00:00Z`)),
      load: [8000, 7000],
      groups: { gas: [1000, 900] },
      types: { B04: [1000, 900], B19: [3000, null] },
    };
    const at = (key: string, fields = zoneFields) => powerPoints(reply, field(key, fields), 'zone', 'AT', days);
    expect(at('demand').map((entry) => [entry.value, entry.status])).toEqual([
      [8, 'Reported'],
      [null, 'Partial'],
    ]);
    expect(at('renewableShare').map((entry) => [entry.value, entry.status])).toEqual([
      [75, 'Reported'],
      [null, 'Partial'],
    ]);
    expect(at('generation')[1]).toEqual(point('2026-12-02', 0.9, 'Partial', 'ENTSO-E · AT'));
    expect(at('gasGeneration', countryFields)[0].value).toBe(24);
    expect(at('renewablesShare', countryFields)[0].value).toBe(37.5);
    expect(() => powerPoints({ ...reply, hours: [0, 1] }, field('demand', zoneFields), 'zone', 'AT', days)).toThrow(
      'The electricity source returned a different area or period.',
    );
  });
});

describe('points of a saved slice', () => {
  const slice = (over: Partial<HistorySlice>): HistorySlice => ({
    capturedAt: '2026-12-02T10:00:00Z',
    sources: [],
    ...over,
  });
  const cell = { value: 70, state: 'partial' as const, period: '2026-12-01 · gas day', source: 'GIE AGSI+' };
  const country = {
    code: 'AT',
    name: 'Austria',
    region: 'Central-West',
    metrics: [],
    notes: ['Gas storage for 2026-12-01 is estimated.'],
  };
  const row = {
    code: 'AT',
    name: 'Austria',
    zones: ['AT'],
    gasFill: cell,
    gasStock: cell,
    gasWithdrawal: cell,
    lngSendOut: cell,
  };

  it('reads the board cell and calls a partial gas reading with an estimate note Estimated', () => {
    expect(slicePoints(slice({ boardRow: row, country }), field('storageFill'), 'country', 'AT')).toEqual([
      point('2026-12-01', 70, 'Estimated', 'GIE AGSI+'),
    ]);
    expect(slicePoints(slice({ boardRow: row }), field('storageFill'), 'country', 'DE')).toEqual([]);
  });

  it('reads a metric on its source day, and a failed requested day as a source error', () => {
    const source = {
      key: 'storage',
      name: 'Gas storage',
      date: '2026-12-01',
      url: 'https://example.org',
      sample: false,
      attribution: '',
    };
    const withMetric = {
      ...country,
      notes: [],
      metrics: [{ key: 'storageFill', label: 'Fill', value: 71, unit: '%', source: 'storage' }],
    };
    expect(
      slicePoints(slice({ country: withMetric, sources: [source] }), field('storageFill'), 'country', 'AT'),
    ).toEqual([point('2026-12-01', 71, 'Reported', 'Gas storage')]);
    const failed = slice({
      country: { ...withMetric, metrics: [] },
      requestedDay: '2026-11-20',
      feedResults: [{ key: 'storage', status: 'unavailable', detail: 'down' }],
    });
    expect(slicePoints(failed, field('storageFill'), 'country', 'AT')).toEqual([
      point('2026-11-20', null, 'Source error', 'Gas storage'),
    ]);
  });
});

function deps(invoke: HistoryDeps['invoke']): HistoryDeps {
  return { desktop: true, invoke, cache: new RangeCache(() => 0), today: () => '2026-12-17' };
}

const zoneSlice = (capturedAt: string, day: string, value: number): HistorySlice => ({
  capturedAt,
  sources: [],
  // Saved rows keep the code and the cells of the period, as the back end cuts them.
  boardRow: {
    code: 'AT',
    price: { value, state: 'observed', period: `${day} · market day`, source: 'ENTSO-E' },
    demand: { value: null, state: 'missing', period: day, source: 'ENTSO-E' },
    generation: { value: null, state: 'missing', period: day, source: 'ENTSO-E' },
    renewableShare: { value: null, state: 'missing', period: day, source: 'ENTSO-E' },
  },
});

describe('saved slices', () => {
  it('reads a country cut to the generation days of the period', async () => {
    const { savedHistoryReply } = await import('./history-slice');
    const day = {
      date: '2026-12-01',
      gwh: 150.5,
      completeZones: 1,
      expectedZones: 1,
      coverage: 'complete',
      sourceUrl: 'https://example.org/d',
    };
    const country = {
      code: 'AT',
      name: 'Austria',
      region: 'Central-West',
      metrics: [],
      notes: [],
      generationWeek: [day, { ...day, date: '2026-12-02', coverage: 'partial' }],
    };
    const reply = savedHistoryReply.parse({
      slices: [
        {
          capturedAt: '2026-12-03T06:00:00Z',
          country,
          sources: [],
          feedResults: [],
          requestedDay: null,
          boardRow: null,
        },
      ],
      skipped: 0,
    });
    expect(slicePoints(reply.slices[0], field('dailyGeneration'), 'country', 'AT')).toEqual([
      point('2026-12-01', 150.5, 'Reported', 'ENTSO-E · daily generation'),
      point('2026-12-02', null, 'Partial', 'ENTSO-E · daily generation'),
    ]);
  });
});

describe('the range cache', () => {
  it('reuses a request for an hour, keeps 24 entries and remembers failures', async () => {
    let clock = 0;
    const cache = new RangeCache(() => clock);
    const ask = vi.fn(async (refresh: boolean) => refresh);
    await cache.request('a', ask);
    clock = 3_599_999;
    await cache.request('a', ask);
    expect(ask).toHaveBeenCalledTimes(1);
    clock = 3_600_000;
    await cache.request('a', ask);
    expect(ask).toHaveBeenCalledTimes(2);
    for (let index = 0; index < 24; index += 1) await cache.request(`k${index}`, ask);
    await cache.request('a', ask);
    expect(ask).toHaveBeenCalledTimes(27);
    await expect(cache.request('f', () => Promise.reject(new Error('down')))).rejects.toThrow('down');
    expect(await cache.request('f', ask)).toBe(true);
    cache.succeeded('f');
    cache.forget('f');
    expect(await cache.request('f', ask)).toBe(false);
  });
});

describe('loading a history', () => {
  it('asks the data service itself outside the desktop shell', async () => {
    const fetcher = vi
      .fn()
      .mockResolvedValue(
        new Response(
          JSON.stringify({ sample: false, code: 'AT', points: [{ date: '2026-12-16', status: 'C', full: 80.5 }] }),
        ),
      );
    const result = await loadHistory(
      {
        field: field('storageFill'),
        place: 'AT',
        scope: 'country',
        current: null,
        from: '2026-12-16',
        to: '2026-12-16',
      },
      { desktop: false, invoke: vi.fn(), fetcher, cache: new RangeCache(), today: () => '2026-12-17' },
    );
    expect(String(fetcher.mock.calls[0][0])).toMatch(/\/agsi\/country\/AT\?from=2026-12-16&to=2026-12-16$/);
    expect(result.points).toEqual([point('2026-12-16', 80.5, 'Reported', 'GIE AGSI+')]);
  });

  const priceReply = (days: string[]) => ({
    sample: false,
    zone: { code: 'AT' },
    day: { date: '2026-12-16' },
    dailyAverages: days.map((date) => ({ date, avgPrice: 90, hours: 24 })),
  });

  it('merges saved captures with the provider range for the open days, and asks once within the hour', async () => {
    const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
      if (command === 'saved_reading_history')
        return { slices: [zoneSlice('2026-12-15T08:00:00Z', '2026-12-14', 70)], skipped: 1 };
      expect(args).toEqual({
        provider: 'zone-price',
        place: 'AT',
        from: '2026-12-10',
        to: '2026-12-16',
        refresh: false,
      });
      return priceReply(['2026-12-10', '2026-12-11', '2026-12-12', '2026-12-13', '2026-12-14', '2026-12-15']);
    });
    const used = deps(invoke);
    const request = {
      field: field('price', zoneFields),
      place: 'AT',
      scope: 'zone' as const,
      current: zoneSlice('2026-12-16T08:00:00Z', '2026-12-15', 75),
      from: '2026-12-10',
      to: '2026-12-16',
    };
    const result = await loadHistory(request, used);
    expect(result.warnings).toEqual(['Could not read 1 saved snapshots.']);
    expect(result.points.map((entry) => [entry.date, entry.value, entry.status])).toEqual([
      ['2026-12-10', 90, 'Reported'],
      ['2026-12-11', 90, 'Reported'],
      ['2026-12-12', 90, 'Reported'],
      ['2026-12-13', 90, 'Reported'],
      ['2026-12-14', 70, 'Reported'],
      ['2026-12-15', 75, 'Reported'],
      ['2026-12-16', null, 'Missing'],
    ]);
    await loadHistory(request, used);
    expect(invoke.mock.calls.filter(([command]) => command === 'provider_reading_history')).toHaveLength(1);
  });

  it('marks a failed range, and asks again with refresh true', async () => {
    let fail = true;
    const invoke = vi.fn(async (command: string) => {
      if (command === 'saved_reading_history') throw 'The library is closed.';
      if (fail) throw 'The provider request failed.';
      return { ...priceReply(['2026-12-16']), amporaCacheFallback: true };
    });
    const used = deps(invoke);
    const request = {
      field: field('price', zoneFields),
      place: 'AT',
      scope: 'zone' as const,
      current: null,
      from: '2026-12-16',
      to: '2026-12-16',
    };
    const failed = await loadHistory(request, used);
    expect(failed.warnings).toEqual([
      'Could not read the saved snapshots.',
      'Range request failed. The provider request failed.',
    ]);
    expect(failed.points).toEqual([point('2026-12-16', null, 'Source error', 'ENTSO-E')]);
    fail = false;
    const again = await loadHistory(request, used);
    expect(invoke).toHaveBeenLastCalledWith('provider_reading_history', expect.objectContaining({ refresh: true }));
    expect(again.warnings).toContain('Provider unavailable. Showing the saved range.');
    expect(again.points[0].value).toBe(90);
  });

  it('refuses a reply of the wrong form and uses saved captures alone for borders', async () => {
    const invoke = vi.fn(async (command: string) =>
      command === 'saved_reading_history' ? { slices: [], skipped: 0 } : { rows: [] },
    );
    const gas = await loadHistory(
      {
        field: field('storageFill'),
        place: 'AT',
        scope: 'country',
        current: null,
        from: '2026-12-16',
        to: '2026-12-16',
      },
      deps(invoke),
    );
    expect(gas.warnings).toEqual(['Range request failed. The source returned an invalid response.']);
    const border = await loadHistory(
      {
        field: { key: 'flow', label: 'Net flow', unit: 'GW', basis: 'UTC day', board: 'flow' },
        place: 'AT-CH',
        scope: 'border',
        current: null,
        from: '2026-12-16',
        to: '2026-12-16',
      },
      deps(invoke),
    );
    expect(border.warnings).toEqual(['History uses saved snapshots for this reading and area.']);
    expect(border.points).toEqual([point('2026-12-16', null, 'No saved reading', 'Saved snapshots')]);
  });

  it('compares five prior years of confirmed storage fill, counting 29 February in leap years only', async () => {
    const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
      if (command === 'saved_reading_history') return { slices: [], skipped: 0 };
      const from = String(args.from);
      const year = Number(from.slice(0, 4));
      return {
        sample: false,
        code: 'AT',
        points: [{ date: from, status: year === 2025 ? 'E' : 'C', full: year - 2000 }],
      };
    });
    const result = await loadSeasonalComparison(
      {
        field: field('storageFill'),
        place: 'AT',
        scope: 'country',
        current: null,
        from: '2028-02-29',
        to: '2028-02-29',
      },
      { ...deps(invoke), today: () => '2028-03-01' },
    );
    expect(result.points).toEqual([{ date: '2028-02-29', count: 1, eligible: 1, min: 24, max: 24, mean: 24 }]);
    const ordinary = await loadSeasonalComparison(
      {
        field: field('storageFill'),
        place: 'AT',
        scope: 'country',
        current: null,
        from: '2028-03-01',
        to: '2028-03-01',
      },
      { ...deps(invoke), today: () => '2028-03-01' },
    );
    expect(ordinary.points[0]).toMatchObject({ count: 4, eligible: 5, min: 23, max: 27 });
    await expect(
      loadSeasonalComparison({
        field: field('lngFill'),
        place: 'AT',
        scope: 'country',
        current: null,
        from: '2028-03-01',
        to: '2028-03-01',
      }),
    ).rejects.toThrow("Choose a country's gas storage fill reading.");
  });
});
