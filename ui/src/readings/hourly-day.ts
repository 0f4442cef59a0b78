// One UTC day of hourly electricity readings as the hourly store serves it, checked before any view
// reads it. Objects drop the keys they do not name; a fuel group the day lacks counts as 24 nulls.
import { z } from 'zod';
import { isoDay } from '../energy/schema';
import { fuelGroupKeys, type FuelGroup } from '../energy/vocabulary';
import { checkValue } from '../lib/replies';

export const hoursPerDay = 24;

export type Series = (number | null)[];

const series = z.array(z.number().nullable()).length(hoursPerDay);

export const emptySeries = (): Series => Array.from({ length: hoursPerDay }, () => null);

const generation = z
  .object(
    Object.fromEntries(fuelGroupKeys.map((key) => [key, series.optional()])) as Record<
      FuelGroup,
      z.ZodOptional<typeof series>
    >,
  )
  .transform(
    (groups) =>
      Object.fromEntries(fuelGroupKeys.map((key) => [key, groups[key] ?? emptySeries()])) as Record<FuelGroup, Series>,
  );

const zone = z.object({
  countries: z.array(z.string()),
  source: z.enum(['published', 'direct']),
  publishedAt: z.string().nullable(),
  fetchedAt: z.string().nullable(),
  loadMw: series,
  generationMw: generation,
  generationByTypeMw: z.record(z.string(), series).optional(),
  storageChargingMw: series.optional(),
  priceEur: series.optional(),
});

const border = z.object({ from: z.string(), to: z.string(), forwardMw: series, reverseMw: series });

export const hourlyDaySchema = z.object({
  version: z.literal(1),
  day: isoDay,
  updatedAt: z.string(),
  hours: z.array(z.number()).length(hoursPerDay),
  zones: z.record(z.string(), zone),
  borders: z.record(z.string(), border),
});

export type HourlyDay = z.output<typeof hourlyDaySchema>;
export type HourlyZone = z.output<typeof zone>;
export type HourlyBorder = z.output<typeof border>;
export type Route = HourlyZone['source'];

export const routeNames: Record<Route, string> = { published: 'Morvane', direct: 'Direct ENTSO-E API' };

// The reply of energy_hourly_day: null (no readings) or a day.
export function parseHourlyReply(value: unknown, what: string): HourlyDay | null {
  return checkValue(what, hourlyDaySchema.nullable(), value);
}

export const productionTypes: Record<string, string> = {
  B01: 'Biomass',
  B02: 'Lignite',
  B03: 'Coal-derived gas',
  B04: 'Fossil gas',
  B05: 'Hard coal',
  B06: 'Fossil oil',
  B07: 'Oil shale',
  B08: 'Peat',
  B09: 'Geothermal',
  B10: 'Hydro pumped storage',
  B11: 'Hydro run-of-river',
  B12: 'Hydro reservoir',
  B13: 'Marine',
  B14: 'Nuclear',
  B15: 'Other renewable',
  B16: 'Solar',
  B17: 'Waste',
  B18: 'Wind offshore',
  B19: 'Wind onshore',
  B20: 'Other',
  B25: 'Energy storage',
};
