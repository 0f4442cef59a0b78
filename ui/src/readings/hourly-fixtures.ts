// Small hourly days for the readings tests.
import { fuelGroupKeys } from '../energy/vocabulary';
import { emptySeries, type HourlyDay, type HourlyZone, type Series } from './hourly-day';

export const flat = (value: number | null): Series => Array.from({ length: 24 }, () => value);

export function withHour(series: Series, hour: number, value: number | null): Series {
  const copy = [...series];
  copy[hour] = value;
  return copy;
}

export function zone(countries: string[], loadMw: Series, extra: Partial<HourlyZone> = {}): HourlyZone {
  const generationMw = Object.fromEntries(
    fuelGroupKeys.map((key) => [key, emptySeries()]),
  ) as HourlyZone['generationMw'];
  generationMw.gas = flat(1000);
  generationMw.wind = flat(500);
  return { countries, source: 'published', publishedAt: null, fetchedAt: null, loadMw, generationMw, ...extra };
}

export function hourlyDay(
  day: string,
  zones: Record<string, HourlyZone>,
  borders: HourlyDay['borders'] = {},
  updatedAt = `${day}T12:00:00.000Z`,
): HourlyDay {
  const midnight = Date.parse(`${day}T00:00:00Z`);
  return {
    version: 1,
    day,
    updatedAt,
    hours: Array.from({ length: 24 }, (_, hour) => midnight + hour * 3_600_000),
    zones,
    borders,
  };
}
