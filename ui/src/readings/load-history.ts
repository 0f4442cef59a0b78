// A field's daily history at a place: saved captures first, then the provider's range for the days they
// leave open, every day of the range accounted for.
import type { z } from 'zod';
import { desktopMode, invoke } from '../bridge/bridge';
import { addDays, utcToday } from '../energy/reporting-day';
import { isoDay } from '../energy/schema';
import { errorMessage } from '../lib/errors';
import { checkReply } from '../lib/replies';
import { fetchDataService } from './data-service';
import { earliestDay, providerSources, type HistoryField, type Provider, type Scope } from './history-fields';
import { savedHistoryReply, type HistoryPoint, type HistorySlice } from './history-slice';
import { mergePoints, rank } from './merge-points';
import { chooseProvider, providerPath } from './provider-choice';
import { gasRange, invalidResponse, powerRange, priceRange } from './provider-forms';
import { daysOf, gasPoints, type GasReply, powerPoints, pricePoints } from './provider-points';
import { RangeCache, rangeCache } from './range-cache';
import { slicePoints } from './slice-points';

export type HistoryRequest = {
  field: HistoryField;
  place: string;
  scope: Scope;
  current: HistorySlice | null;
  from: string;
  to: string;
};
export type HistoryResult = { warnings: string[]; points: HistoryPoint[] };

export type HistoryDeps = {
  desktop: boolean;
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  fetcher?: typeof fetch;
  cache: RangeCache;
  today: () => string;
};

const liveDeps: HistoryDeps = { desktop: desktopMode, invoke, cache: rangeCache, today: () => utcToday() };

export const maxHistoryDays = 90;
export const rangeMessage = 'Choose 1 to 90 days through today.';

export function dayCount(from: string, to: string): number {
  return Math.round((Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / 86_400_000) + 1;
}

// The sentence that refuses a range, or null.
export function rangeProblem(field: HistoryField, from: string, to: string, today: string): string | null {
  if (!isoDay.safeParse(from).success || !isoDay.safeParse(to).success || to > today) return rangeMessage;
  const days = dayCount(from, to);
  if (days < 1 || days > maxHistoryDays) return rangeMessage;
  const earliest = earliestDay(field);
  return from < earliest ? `Choose ${earliest} or later for this source.` : null;
}

const forms: Record<Provider, z.ZodType> = {
  agsi: gasRange,
  alsi: gasRange,
  'zone-power': powerRange,
  'country-power': powerRange,
  'zone-price': priceRange,
  'country-price': priceRange,
};

async function savedSlices(request: HistoryRequest, deps: HistoryDeps, warnings: string[]): Promise<HistorySlice[]> {
  const own = request.current ? [request.current] : [];
  if (!deps.desktop) return own;
  try {
    const reply = checkReply(
      'saved_reading_history',
      savedHistoryReply,
      await deps.invoke('saved_reading_history', {
        scope: request.scope,
        place: request.place,
        from: request.from,
        to: request.to,
      }),
    );
    if (reply.skipped > 0) warnings.push(`Could not read ${reply.skipped} saved snapshots.`);
    return [...reply.slices, ...own].sort((a, b) =>
      a.capturedAt < b.capturedAt ? -1 : a.capturedAt > b.capturedAt ? 1 : 0,
    );
  } catch {
    warnings.push('Could not read the saved snapshots.');
    return own;
  }
}

function providerPointsOf(
  provider: Provider,
  reply: unknown,
  request: HistoryRequest,
  area: string,
  days: string[],
): HistoryPoint[] {
  switch (provider) {
    case 'agsi':
    case 'alsi':
      return gasPoints(reply as GasReply, request.field, area, days, provider);
    case 'zone-price':
    case 'country-price':
      return pricePoints(
        reply as z.output<typeof priceRange>,
        provider === 'zone-price' ? 'zone' : 'country',
        area,
        days,
      );
    case 'zone-power':
    case 'country-power':
      return powerPoints(
        reply as z.output<typeof powerRange>,
        request.field,
        provider === 'zone-power' ? 'zone' : 'country',
        area,
        days,
      );
  }
}

export async function loadHistory(request: HistoryRequest, deps: HistoryDeps = liveDeps): Promise<HistoryResult> {
  const { field, scope, place, from, to } = request;
  const problem = rangeProblem(field, from, to, deps.today());
  if (problem) throw new Error(problem);
  const warnings: string[] = [];
  const range = { from, to };
  const days = daysOf(from, to);
  const kept = new Map<string, HistoryPoint>();
  for (const slice of await savedSlices(request, deps, warnings)) {
    mergePoints(kept, slicePoints(slice, field, scope, place), range);
  }

  const chosen = chooseProvider(field, scope, place);
  let rangeFailed = false;
  if (!chosen) {
    warnings.push('History uses saved snapshots for this reading and area.');
  } else {
    const open = days.filter((day) => rank(kept.get(day)) < 3);
    if (open.length) {
      const [first, last] = [open[0], open[open.length - 1]];
      const asked = daysOf(first, last);
      const key = RangeCache.key({ provider: chosen.provider, place: chosen.area, from: first, to: last });
      const form = forms[chosen.provider];
      const ask = async (refresh: boolean) => {
        const reply = deps.desktop
          ? await deps.invoke('provider_reading_history', {
              provider: chosen.provider,
              place: chosen.area,
              from: first,
              to: last,
              refresh,
            })
          : await fetchDataService(providerPath(chosen.provider, chosen.area, first, last, asked.length), deps.fetcher);
        const checked = form.safeParse(reply);
        if (!checked.success) throw new Error(invalidResponse);
        return checked.data;
      };
      try {
        const reply = (await deps.cache.request(key, ask)) as { amporaCacheFallback?: boolean };
        let points: HistoryPoint[];
        try {
          points = providerPointsOf(chosen.provider, reply, request, chosen.area, asked);
        } catch (error) {
          deps.cache.reject(key);
          throw error;
        }
        const fallback = reply.amporaCacheFallback === true;
        mergePoints(
          kept,
          points.filter((point) => open.includes(point.date)),
          range,
          fallback,
        );
        deps.cache.succeeded(key);
        if (fallback) {
          deps.cache.forget(key);
          warnings.push('Provider unavailable. Showing the saved range.');
        }
      } catch (error) {
        rangeFailed = true;
        warnings.push(`Range request failed. ${errorMessage(error)}`);
      }
    }
  }

  const emptySource = chosen ? providerSources[chosen.provider] : 'Saved snapshots';
  const emptyStatus: HistoryPoint['status'] = rangeFailed ? 'Source error' : chosen ? 'Missing' : 'No saved reading';
  const points = days.map((date) => kept.get(date) ?? { date, value: null, source: emptySource, status: emptyStatus });
  return { warnings, points };
}

export type SeasonalPoint = {
  date: string;
  count: number;
  eligible: number;
  min: number | null;
  max: number | null;
  mean: number | null;
};
export type SeasonalResult = { warnings: string[]; points: SeasonalPoint[] };

export const seasonalYears = 5;

// The same month and day in an earlier year, or null when that year has no such day (29 February).
export function sameDayIn(day: string, yearsBack: number): string | null {
  const candidate = `${String(Number(day.slice(0, 4)) - yearsBack).padStart(4, '0')}${day.slice(4)}`;
  return isoDay.safeParse(candidate).success ? candidate : null;
}

// Up to 90-day windows from the first to the last of the sorted days.
export function windows(sorted: readonly string[]): { from: string; to: string }[] {
  const list: { from: string; to: string }[] = [];
  let start = sorted[0];
  const last = sorted[sorted.length - 1];
  while (start !== undefined && start <= last) {
    const end = addDays(start, maxHistoryDays - 1);
    list.push({ from: start, to: end < last ? end : last });
    start = sorted.find((day) => day > end)!;
  }
  return list;
}

// Each day's storage fill on the same gas day of the five years before, confirmed readings only.
export async function loadSeasonalComparison(
  request: HistoryRequest,
  deps: HistoryDeps = liveDeps,
): Promise<SeasonalResult> {
  if (request.scope !== 'country' || request.field.key !== 'storageFill')
    throw new Error("Choose a country's gas storage fill reading.");
  const problem = rangeProblem(request.field, request.from, request.to, deps.today());
  if (problem) throw new Error(problem);
  const days = daysOf(request.from, request.to);
  const earliest = earliestDay(request.field);
  const reported = new Map<string, number>();
  let failed = false;
  for (let back = 1; back <= seasonalYears; back += 1) {
    const candidates = days
      .map((day) => sameDayIn(day, back))
      .filter((day): day is string => day !== null && day >= earliest);
    for (const window of windows(candidates)) {
      try {
        const result = await loadHistory({ ...request, from: window.from, to: window.to }, deps);
        if (result.warnings.some((warning) => warning.startsWith('Range request failed.'))) throw new Error('range');
        for (const point of result.points)
          if (point.status === 'Reported' && point.value !== null) reported.set(point.date, point.value);
      } catch {
        failed = true;
      }
    }
  }
  const points = days.map((date) => {
    const candidates = Array.from({ length: seasonalYears }, (_, index) => sameDayIn(date, index + 1)).filter(
      (day): day is string => day !== null,
    );
    const values = candidates.flatMap((day) => (reported.has(day) ? [reported.get(day)!] : []));
    return {
      date,
      count: values.length,
      eligible: candidates.length,
      min: values.length ? Math.min(...values) : null,
      max: values.length ? Math.max(...values) : null,
      mean: values.length ? values.reduce((total, value) => total + value, 0) / values.length : null,
    };
  });
  return { warnings: failed ? ['Some earlier gas days could not be retrieved.'] : [], points };
}
