// The site context's three caches: weather by request address, national generation and projections.
import type { NetzProjection } from '../schema';
import { ContextCache } from './context-cache';
import type { GenerationContext } from './generation';
import type { WeatherResult } from './weather';

const hour = 3_600_000;
const fiveMinutes = 300_000;

// A finished day whose every series value is present keeps for an hour; anything else for five minutes.
export function generationLifetime(context: GenerationContext, now: number): number {
  const series = Object.values(context.readings);
  const complete = series.length > 0 && series.every((values) => values!.every((value) => value !== null));
  const ended = Date.parse(context.start) + 24 * hour <= now;
  return complete && ended ? hour : fiveMinutes;
}

export const weatherCache = new ContextCache<WeatherResult>(64, () => Number.POSITIVE_INFINITY);
export const generationCache = new ContextCache<GenerationContext>(24, generationLifetime);
export const projectionCache = new ContextCache<NetzProjection>(24, () => fiveMinutes);
// The operator last shown per projection, and the fuel and product last shown per day.
export const chosenOperators = new Map<string, string>();
export const chosenProjection = new Map<string, { fuel?: string; product?: string }>();
