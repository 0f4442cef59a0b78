// The forms provider ranges must have before the history reads them.
import { z } from 'zod';
import { isoDay } from '../energy/schema';

const count = z.number().int().min(0);
const nullableNumber = z.number().nullable();

export const gasRange = z.object({
  sample: z.boolean(),
  code: z.string(),
  points: z.array(z.object({ date: isoDay, status: z.enum(['C', 'E', 'N']) }).catchall(nullableNumber)),
  amporaCacheFallback: z.boolean().optional(),
});

export const priceRange = z.object({
  sample: z.boolean(),
  zone: z.object({ code: z.string() }).optional(),
  country: z.string().optional(),
  day: z.object({ date: isoDay }).optional(),
  date: isoDay.optional(),
  dailyAverages: z.array(z.object({ date: isoDay, avgPrice: nullableNumber, hours: count })).nullable(),
  amporaCacheFallback: z.boolean().optional(),
});

const seriesMap = z.record(z.string(), z.array(nullableNumber));

export const powerRange = z.object({
  kind: z.enum(['zone', 'country']),
  coverage: z.array(z.object({ present: count, of: z.number().int().min(1) })),
  sample: z.literal(false).optional(),
  place: z.string(),
  resolution: z.literal('day'),
  hours: z.array(z.number()),
  load: z.array(nullableNumber),
  groups: seriesMap,
  types: seriesMap.optional(),
  amporaCacheFallback: z.boolean().optional(),
});

export type GasRange = z.output<typeof gasRange>;
export type PriceRange = z.output<typeof priceRange>;
export type PowerRange = z.output<typeof powerRange>;

export const invalidResponse = 'The source returned an invalid response.';
