// The maker's published board of one day, read as an hourly day where the page has no back end.
import { fuelGroupKeys } from '../energy/vocabulary';
import {
  emptySeries,
  hoursPerDay,
  type HourlyBorder,
  type HourlyDay,
  type HourlyZone,
  type Series,
} from './hourly-day';

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

// Anything that is not a finite number is a missing hour.
function toSeries(value: unknown): Series {
  const list = Array.isArray(value) ? value : [];
  return Array.from({ length: hoursPerDay }, (_, hour) => {
    const entry = list[hour];
    return typeof entry === 'number' && Number.isFinite(entry) ? entry : null;
  });
}

function optionalSeries(value: unknown): Series | undefined {
  return Array.isArray(value) ? toSeries(value) : undefined;
}

function seriesMap(value: unknown): Record<string, Series> | undefined {
  if (!isObject(value)) return undefined;
  const entries = Object.entries(value).filter(([, list]) => Array.isArray(list));
  return entries.length ? Object.fromEntries(entries.map(([key, list]) => [key, toSeries(list)])) : undefined;
}

function zoneOf(element: Loose): HourlyZone {
  const generation = isObject(element.generationMw) ? element.generationMw : {};
  const zone: HourlyZone = {
    countries: Array.isArray(element.countries)
      ? element.countries.filter((code): code is string => typeof code === 'string' && code !== '')
      : [],
    source: 'published',
    publishedAt: text(element.publishedAt),
    fetchedAt: text(element.fetchedAt),
    loadMw: toSeries(element.loadMw),
    generationMw: Object.fromEntries(
      fuelGroupKeys.map((key) => [key, generation[key] === undefined ? emptySeries() : toSeries(generation[key])]),
    ) as HourlyZone['generationMw'],
  };
  const byType = seriesMap(element.generationByTypeMw);
  if (byType) zone.generationByTypeMw = byType;
  const charging = optionalSeries(element.storageChargingMw);
  if (charging) zone.storageChargingMw = charging;
  const prices = element.priceCurrency === 'EUR' ? optionalSeries(element.hourlyPriceEur) : undefined;
  if (prices) zone.priceEur = prices;
  return zone;
}

const hasValue = (series: Series | undefined) => series?.some((value) => value !== null) ?? false;

function zoneHasReadings(zone: HourlyZone): boolean {
  return (
    hasValue(zone.loadMw) || fuelGroupKeys.some((key) => hasValue(zone.generationMw[key])) || hasValue(zone.priceEur)
  );
}

// Null when the board holds no reading at all; a board of sample data holds none, as in the back end.
export function publishedHourlyDay(board: unknown, updatedAt: string): HourlyDay | null {
  const day = isObject(board) ? text(board.day) : null;
  if (!isObject(board) || day === null) throw new Error('The provider returned a board without a day.');
  if (board.sample === true) return null;
  const midnight = Date.parse(`${day}T00:00:00Z`);
  const zones: Record<string, HourlyZone> = {};
  for (const element of Array.isArray(board.zones) ? board.zones : []) {
    const code = isObject(element) ? text(element.code) : null;
    if (isObject(element) && code) zones[code] = zoneOf(element);
  }
  const borders: Record<string, HourlyBorder> = {};
  for (const element of Array.isArray(board.borders) ? board.borders : []) {
    if (!isObject(element)) continue;
    const [id, from, to] = [text(element.id), text(element.from), text(element.to)];
    if (id && from && to)
      borders[id] = { from, to, forwardMw: toSeries(element.forwardMw), reverseMw: toSeries(element.reverseMw) };
  }
  const readings =
    Object.values(zones).some(zoneHasReadings) ||
    Object.values(borders).some((border) => hasValue(border.forwardMw) || hasValue(border.reverseMw));
  if (!readings) return null;
  return {
    version: 1,
    day,
    updatedAt,
    hours: Array.from({ length: hoursPerDay }, (_, hour) => midnight + hour * 3_600_000),
    zones,
    borders,
  };
}
