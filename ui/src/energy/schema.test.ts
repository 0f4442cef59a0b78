import { describe, expect, it } from 'vitest';
import { isIsoDay, parseSnapshot, parseWorkspace, readingRuleMessage } from './schema';

const https = 'https://example.org/data';

function day(date: string) {
  return { date, gwh: 12.5, completeZones: 1, expectedZones: 1, coverage: 'complete', sourceUrl: https };
}

const week = ['2026-11-25', '2026-11-26', '2026-11-27', '2026-11-28', '2026-11-29', '2026-11-30', '2026-12-01'].map(
  day,
);

function reading(fields: Record<string, unknown> = {}) {
  return {
    source: 'energinet',
    place: 'DK1',
    metric: 'consumption',
    label: 'Consumption',
    value: 10,
    unit: 'MWh',
    day: '2026-12-01',
    basis: 'b',
    present: 24,
    expected: 24,
    revisions: [],
    url: https,
    termsUrl: https,
    retrievedAt: 'r',
    note: '',
    ...fields,
  };
}

function snapshot(fields: Record<string, unknown> = {}) {
  return {
    capturedAt: '2026-12-02T17:00:00Z',
    countries: [
      { code: 'DK', name: 'Denmark', region: 'Nordics', metrics: [], notes: [], generationWeek: week, extra: 1 },
    ],
    sources: [{ key: 'storage', name: 'Gas storage', date: '2026-12-01', url: https, sample: false, attribution: 'a' }],
    ...fields,
  };
}

function failure(value: unknown): string {
  try {
    parseSnapshot(value);
  } catch (error) {
    return (error as Error).message;
  }
  return '';
}

describe('energy snapshot schema', () => {
  it('drops keys it does not name', () => {
    const parsed = parseSnapshot({ ...snapshot(), unknown: true });
    expect('unknown' in parsed).toBe(false);
    expect('extra' in parsed.countries[0]).toBe(false);
  });

  it.each([
    ['no countries', snapshot({ countries: [] }), 'countries'],
    [
      'a six-day generation week',
      snapshot({ countries: [{ ...snapshot().countries[0], generationWeek: week.slice(1) }] }),
      'generationWeek',
    ],
    [
      'a feed result over http',
      snapshot({ feedResults: [{ key: 'eex', status: 'available', detail: '', sourceUrl: 'http://example.org' }] }),
      'sourceUrl',
    ],
    ['a day that does not exist', snapshot({ requestedDay: '2026-02-30' }), 'requestedDay'],
    ['a day written another way', snapshot({ requestedDay: '01-12-2026' }), 'requestedDay'],
    [
      'load coverage above 1',
      snapshot({ countries: [{ ...snapshot().countries[0], loadCoverage: 1.2 }] }),
      'loadCoverage',
    ],
    [
      'an ISIN of the wrong form',
      snapshot({
        eexTrades: [
          {
            isin: 'DE000A0A0AA',
            productCode: 'p',
            product: 'EEX TTF',
            tenor: 'Month',
            deliveryStart: '2027-01-01',
            settlement: 'Cash',
            commodity: 'Gas',
            tradeTime: '2026-12-01T10:00:00Z',
            price: 30,
            unit: 'EUR/MWh',
          },
        ],
      }),
      'isin',
    ],
  ])('refuses %s', (_name, value, path) => {
    expect(failure(value)).toContain(path);
  });

  it.each([
    ['energinet in DK1', reading(), ''],
    ['energinet in GB', reading({ place: 'GB' }), readingRuleMessage],
    ['elexon in GB', reading({ source: 'elexon', place: 'GB' }), ''],
    [
      'zenthal hourly in DE-LU',
      reading({ source: 'zenthal', place: 'DE-LU', unit: 'EUR/MWh', hourlyValues: Array(24).fill(null) }),
      '',
    ],
    ['zenthal in IT-Calabria', reading({ source: 'zenthal', place: 'IT-Calabria', unit: 'EUR/MWh' }), 'place'],
    ['hourly values from energinet', reading({ hourlyValues: Array(24).fill(1) }), readingRuleMessage],
    ['a solar series in a control area', reading({ source: 'netzSolar', place: 'Amprion' }), ''],
    ['elexon in a control area', reading({ source: 'elexon', place: 'Amprion' }), readingRuleMessage],
    [
      'a climate normal in its unit',
      reading({ source: 'copernicusPecd', place: 'UK00', metric: 'windSpeed10m', unit: 'm/s' }),
      '',
    ],
    [
      'a climate normal in another unit',
      reading({ source: 'copernicusPecd', place: 'UK00', metric: 'windSpeed10m', unit: '°C' }),
      readingRuleMessage,
    ],
    [
      'a climate normal with more present than expected',
      reading({
        source: 'copernicusPecd',
        place: 'FR00',
        metric: 'temperature2m',
        unit: '°C',
        present: 31,
        expected: 30,
      }),
      readingRuleMessage,
    ],
    ['fuel prices in GB', reading({ source: 'desnzFuel', place: 'GB', unit: '£/MWh of fuel' }), ''],
  ])('checks the reading rule: %s', (_name, value, message) => {
    const text = failure(snapshot({ supplementalReadings: [value] }));
    if (message) expect(text).toContain(message);
    else expect(text).toBe('');
  });

  it('names the action in a failing workspace', () => {
    expect(() =>
      parseWorkspace(
        { projectId: 'p', captureId: 'c', countryItems: {}, snapshot: snapshot({ countries: [] }) },
        'The reply of energy_workspace',
      ),
    ).toThrow(/^The reply of energy_workspace is not valid \(snapshot\.countries/);
  });
});

describe('isIsoDay', () => {
  // The days a Date reads back as themselves, which is what a calendar day is.
  const dateDay = (value: string) => {
    const date = new Date(`${value}T00:00:00Z`);
    return !Number.isNaN(date.getTime()) && date.toISOString().slice(0, 10) === value;
  };
  const two = (value: number) => String(value).padStart(2, '0');

  it.each(['0000', '1900', '1999', '2000', '2024', '2026', '2100', '2400', '9999'])(
    'takes exactly the days that exist in %s',
    (year) => {
      for (let month = 0; month <= 13; month += 1)
        for (let day = 0; day <= 32; day += 1) {
          const value = `${year}-${two(month)}-${two(day)}`;
          expect(isIsoDay(value), value).toBe(dateDay(value));
        }
    },
  );

  it.each([
    '2026-2-01',
    '2026-02-1',
    '20260201',
    '2026-02-01T00:00:00Z',
    ' 2026-02-01',
    '2026-02-01\n',
    '+02026-02-01',
    '２０２６-02-01',
    '',
  ])('refuses %j', (value) => expect(isIsoDay(value)).toBe(false));
});
