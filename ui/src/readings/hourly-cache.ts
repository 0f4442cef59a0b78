// The page-wide cache of hourly days and the loader every hourly view goes through. Each UTC day maps to
// its hourly day or null (no readings); views showing a day are told whenever its entry changes.
import { desktopMode, invoke } from '../bridge/bridge';
import { utcToday } from '../energy/reporting-day';
import { fetchDataService } from './data-service';
import { parseHourlyReply, type HourlyDay } from './hourly-day';
import { publishedHourlyDay } from './published-board';

export const freshForMs = 900_000;
export const futureDayMessage = 'Choose the current UTC day or an earlier day.';

type Listener = () => void;

const entries = new Map<string, HourlyDay | null>();
const listeners = new Map<string, Set<Listener>>();

export const hourlyCache = {
  has: (day: string) => entries.has(day),
  get: (day: string): HourlyDay | null | undefined => entries.get(day),
  set(day: string, value: HourlyDay | null) {
    entries.set(day, value);
    for (const listener of [...(listeners.get(day) ?? [])]) listener();
  },
  subscribe(day: string, listener: Listener): () => void {
    let set = listeners.get(day);
    if (!set) listeners.set(day, (set = new Set()));
    set.add(listener);
    return () => set.delete(listener);
  },
  clear: () => entries.clear(),
};

// Only today's entry ages: it is stale when its update time is unreadable or over 15 minutes old, and a
// cached "no readings" for today is always stale.
export function isStale(day: string, entry: HourlyDay | null, now: number): boolean {
  if (day !== utcToday(now)) return false;
  if (entry === null) return true;
  const updated = Date.parse(entry.updatedAt);
  return Number.isNaN(updated) || now - updated > freshForMs;
}

// How a view should treat a day now: leave it (future or fresh), or load it with or without refresh.
export function loadPlan(day: string, now: number): 'none' | 'load' | 'refresh' {
  if (day > utcToday(now)) return 'none';
  if (!entries.has(day)) return 'load';
  return isStale(day, entries.get(day)!, now) ? 'refresh' : 'none';
}

export type HourlyLoader = { desktop: boolean; invoke: typeof invoke; fetcher?: typeof fetch; now?: () => number };

const live: HourlyLoader = { desktop: desktopMode, invoke };

// Views that open together (the board preview and a chart of the same day) share one request.
const pending = new Map<string, Promise<HourlyDay | null>>();

// Loads a day through the back end (or the published board outside the desktop shell) and files the
// answer in the cache.
export function loadHourlyDay(day: string, refresh: boolean, loader: HourlyLoader = live): Promise<HourlyDay | null> {
  const key = `${day}|${refresh}`;
  const shared = pending.get(key);
  if (shared) return shared;
  const request = fetchHourlyDay(day, refresh, loader).finally(() => pending.delete(key));
  pending.set(key, request);
  return request;
}

async function fetchHourlyDay(day: string, refresh: boolean, loader: HourlyLoader): Promise<HourlyDay | null> {
  const now = loader.now?.() ?? Date.now();
  if (day > utcToday(now)) throw new Error(futureDayMessage);
  let answer: HourlyDay | null;
  if (loader.desktop) {
    answer = parseHourlyReply(
      await loader.invoke('energy_hourly_day', { day, refresh }),
      'The reply of energy_hourly_day',
    );
  } else {
    answer = publishedHourlyDay(
      await fetchDataService(`entsoe/board?date=${encodeURIComponent(day)}`, loader.fetcher),
      new Date(now).toISOString(),
    );
  }
  hourlyCache.set(day, answer);
  return answer;
}
