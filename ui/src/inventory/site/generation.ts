// A site's national generation: which series its technology has, the country as the power-generation
// service names it, and the check that turns the service's reply into one value per interval.
import { validDay } from './weather';

export const seriesKeys = ['solar', 'wind_onshore', 'wind_offshore', 'wind'] as const;
export type SeriesKey = (typeof seriesKeys)[number];

export const seriesNames: Record<SeriesKey, string> = {
  solar: 'Solar',
  wind_onshore: 'Onshore wind',
  wind_offshore: 'Offshore wind',
  wind: 'Wind',
};

export const servedCountries = [
  'at',
  'ba',
  'be',
  'bg',
  'ch',
  'cy',
  'cz',
  'de',
  'dk',
  'ee',
  'es',
  'fi',
  'fr',
  'ge',
  'gr',
  'hr',
  'hu',
  'ie',
  'it',
  'lt',
  'lu',
  'lv',
  'md',
  'me',
  'mk',
  'nl',
  'no',
  'pl',
  'pt',
  'ro',
  'rs',
  'se',
  'si',
  'sk',
  'ua',
  'uk',
  'xk',
];

// The service's code for a country (Great Britain is "uk"), or null when it has no national series.
export function serviceCountry(code: string): string | null {
  const lower = code === 'GB' ? 'uk' : code.toLowerCase();
  return servedCountries.includes(lower) ? lower : null;
}

export function seriesOfTechnology(kind: string, technology: string): SeriesKey[] {
  if (kind !== 'generation') return [];
  const text = technology.toLowerCase();
  if (text.includes('solar') || text.includes('photovoltaic')) return ['solar'];
  if (!text.includes('wind')) return [];
  if (text.includes('offshore')) return ['wind_offshore'];
  if (text.includes('onshore')) return ['wind_onshore'];
  return ['wind', 'wind_onshore', 'wind_offshore'];
}

export type GenerationContext = {
  sourceUrl: string;
  generatedAt: string;
  retrievedAt: string;
  license: string;
  interval: number;
  start: string;
  readings: Partial<Record<SeriesKey, (number | null)[]>>;
  combinedWind: boolean;
};

export const requestRangeText = 'Choose a supported country and a UTC day through today.';
const formatText = 'Energy-Charts returned an unexpected country, unit or report format.';

export function checkGenerationRequest(country: string, day: string, today: string): void {
  if (!servedCountries.includes(country) || !validDay(day, today)) throw new Error(requestRangeText);
}

type Reply = {
  schema_version?: unknown;
  endpoint?: unknown;
  country?: unknown;
  bidding_zone?: unknown;
  unit?: unknown;
  interval_minutes?: unknown;
  generated_at?: unknown;
  license?: unknown;
  series?: unknown;
  data?: unknown;
};

const offsetTime = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})$/;

export function checkGeneration(
  country: string,
  day: string,
  body: unknown,
  sourceUrl: string,
  retrievedAt: string,
): GenerationContext {
  const reply = (body && typeof body === 'object' ? body : {}) as Reply;
  const interval = reply.interval_minutes;
  const series = reply.series;
  const data = reply.data;
  const wellFormed =
    reply.schema_version === '2.0' &&
    reply.endpoint === 'public_power' &&
    reply.country === country &&
    reply.bidding_zone === null &&
    reply.unit === 'MW' &&
    (interval === null || (Number.isInteger(interval) && (interval as number) > 0)) &&
    typeof reply.generated_at === 'string' &&
    offsetTime.test(reply.generated_at) &&
    typeof reply.license === 'string' &&
    reply.license.trim() !== '' &&
    Array.isArray(series) &&
    series.every(
      (entry) =>
        entry &&
        typeof entry === 'object' &&
        typeof entry.id === 'string' &&
        (entry.unit === undefined || typeof entry.unit === 'string'),
    ) &&
    Array.isArray(data) &&
    data.every(
      (row) =>
        row &&
        typeof row === 'object' &&
        typeof row.timestamp === 'string' &&
        row.values &&
        typeof row.values === 'object',
    );
  if (!wellFormed) throw new Error(formatText);
  const rows = data as { timestamp: string; values: Record<string, unknown> }[];
  const start = `${day}T00:00:00Z`;
  const readings: GenerationContext['readings'] = {};
  let minutes = (interval as number | null) ?? 15;
  if (rows.length) {
    if (interval === null || 1440 % (interval as number) !== 0)
      throw new Error('Energy-Charts returned an unknown reporting interval.');
    minutes = interval as number;
    const slots = 1440 / minutes;
    const kept = (series as { id: string; unit?: string }[]).filter(
      (entry) =>
        (seriesKeys as readonly string[]).includes(entry.id) && (entry.unit === undefined || entry.unit === 'MW'),
    );
    for (const entry of kept) readings[entry.id as SeriesKey] = Array(slots).fill(null);
    const midnight = Date.parse(start);
    const seen = new Set<number>();
    for (const row of rows) {
      const at = Date.parse(row.timestamp);
      const slot = (at - midnight) / (minutes * 60_000);
      if (!Number.isInteger(slot) || seen.has(slot))
        throw new Error('Energy-Charts returned overlapping or unaligned intervals.');
      seen.add(slot);
      if (slot < 0 || slot >= slots) continue;
      for (const entry of kept) {
        const value = row.values[entry.id];
        readings[entry.id as SeriesKey]![slot] = typeof value === 'number' && Number.isFinite(value) ? value : null;
      }
    }
  }
  let combinedWind = false;
  if (!readings.wind && readings.wind_onshore && readings.wind_offshore) {
    const offshore = readings.wind_offshore;
    readings.wind = readings.wind_onshore.map((value, slot) =>
      value === null || offshore[slot] === null ? null : value + offshore[slot]!,
    );
    combinedWind = true;
  }
  return {
    sourceUrl,
    generatedAt: reply.generated_at as string,
    retrievedAt,
    license: reply.license as string,
    interval: minutes,
    start,
    readings,
    combinedWind,
  };
}
