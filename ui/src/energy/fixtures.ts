// Small snapshot pieces for the page's tests: countries, their demand, a national reading and a captured day.
import type { Country, EnergySnapshot, SupplementalReading } from './schema';

export const country = (
  code: string,
  name: string,
  region: string,
  metrics: Country['metrics'] = [],
  fields: Partial<Country> = {},
): Country => ({
  code,
  name,
  region,
  metrics,
  notes: [],
  ...fields,
});

export const demand = (value: number) => ({
  key: 'demand',
  label: 'Electricity demand',
  value,
  unit: 'GWh',
  source: 'electricity',
});

// Denmark's complete day of gross consumption from Energinet: 24 of 24 hours, 90,000 MWh.
export const energinet: SupplementalReading = {
  source: 'energinet',
  place: 'DK',
  metric: 'demand',
  label: 'Gross consumption',
  value: 90_000,
  unit: 'MWh',
  day: '2026-12-01',
  basis: 'hourly',
  present: 24,
  expected: 24,
  revisions: [],
  url: 'https://example.org/e',
  termsUrl: 'https://example.org/t',
  retrievedAt: '2026-12-02T05:00:00Z',
  note: '',
};

// A snapshot of 1 Dec 2026 with the electricity source, captured early on 2 Dec.
export const snapshotOf = (countries: Country[], readings: SupplementalReading[] = []): EnergySnapshot => ({
  capturedAt: '2026-12-02T05:00:00Z',
  requestedDay: '2026-12-01',
  countries,
  supplementalReadings: readings,
  sources: [
    {
      key: 'electricity',
      name: 'ENTSO-E',
      date: '2026-12-01',
      url: 'https://example.org/s',
      sample: false,
      attribution: 'ENTSO-E',
    },
  ],
});

// A generation week whose every day is reported only for a bidding zone shared with another country.
export const sharedAreaWeek: NonNullable<Country['generationWeek']> = Array.from({ length: 7 }, (_, at) => ({
  date: `2026-11-2${at + 1}`,
  gwh: null,
  completeZones: 0,
  expectedZones: 1,
  coverage: 'shared-area' as const,
  sourceUrl: 'https://example.org/d',
}));
