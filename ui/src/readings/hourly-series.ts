// What the hourly chart draws for a zone, a country or a border: lines and flows in GW, the fuel-group
// stack, prices in €/MWh, production types, and the line naming where the readings came from.
import { fuelGroups, type FuelGroup } from '../energy/vocabulary';
import {
  emptySeries,
  hoursPerDay,
  productionTypes,
  routeNames,
  type HourlyDay,
  type HourlyZone,
  type Route,
  type Series,
} from './hourly-day';

export type HourlySelection = { kind: 'zone' | 'country' | 'border'; id: string };

export type ChartSeries = { label: string; values: Series; colour: string; dashed?: boolean };

export type HourlySeries = {
  lines: ChartSeries[];
  stack: ChartSeries[];
  prices: ChartSeries[];
  byType: ChartSeries[];
  route: string;
  available: boolean;
};

export const lineColours = {
  ink: 'var(--ink)',
  primary: 'var(--primary)',
  muted: 'var(--muted-foreground)',
  gold: 'var(--ev-gold)',
};

const none: HourlySeries = { lines: [], stack: [], prices: [], byType: [], route: '', available: false };

const toGw = (values: Series): Series => values.map((value) => (value === null ? null : value / 1000));
const hasValue = (values: Series | undefined): values is Series => values?.some((value) => value !== null) ?? false;

// Hour by hour over the series that have any value; an hour missing in any of them is missing.
export function sumSeries(list: readonly (Series | undefined)[]): Series | undefined {
  const present = list.filter(hasValue);
  if (!present.length) return undefined;
  return Array.from({ length: hoursPerDay }, (_, hour) => {
    let total = 0;
    for (const values of present) {
      const value = values[hour];
      if (value === null) return null;
      total += value;
    }
    return total;
  });
}

const latest = (values: (string | null)[]): string | null =>
  values
    .filter((value): value is string => value !== null)
    .sort()
    .at(-1) ?? null;

// The zones of a country combined: sums for load, fuel groups and charging, prices and types only for one zone.
export function countryZone(zones: readonly HourlyZone[], code: string): HourlyZone | null {
  if (!zones.length) return null;
  if (zones.length === 1) return zones[0];
  const generationMw = Object.fromEntries(
    fuelGroups.map(({ key }) => [key, sumSeries(zones.map((zone) => zone.generationMw[key])) ?? emptySeries()]),
  ) as Record<FuelGroup, Series>;
  const charging = sumSeries(zones.map((zone) => zone.storageChargingMw));
  return {
    countries: [code],
    source: zones.some((zone) => zone.source === 'published') ? 'published' : 'direct',
    publishedAt: latest(zones.map((zone) => zone.publishedAt)),
    fetchedAt: latest(zones.map((zone) => zone.fetchedAt)),
    loadMw: sumSeries(zones.map((zone) => zone.loadMw)) ?? emptySeries(),
    generationMw,
    ...(charging ? { storageChargingMw: charging } : {}),
  };
}

function routeLine(sources: readonly Route[]): string {
  return [...new Set(sources)].map((route) => routeNames[route]).join(' and ');
}

function zoneSeries(zone: HourlyZone, route: string): HourlySeries {
  const types = Object.entries(zone.generationByTypeMw ?? {})
    .filter(([, values]) => hasValue(values))
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([code, values]) => ({
      label: productionTypes[code] ?? code,
      values: toGw(values),
      colour: lineColours.muted,
    }));
  return {
    lines: [{ label: 'Load', values: toGw(zone.loadMw), colour: lineColours.ink }],
    // A group the zone never reports (no nuclear plant, say) would leave every hour without a total.
    stack: fuelGroups
      .filter((group) => hasValue(zone.generationMw[group.key]))
      .map((group) => ({ label: group.label, values: toGw(zone.generationMw[group.key]), colour: group.colour })),
    prices: zone.priceEur ? [{ label: 'Day-ahead price', values: zone.priceEur, colour: lineColours.gold }] : [],
    byType: types,
    route,
    available: true,
  };
}

export function selectionSeries(day: HourlyDay, selection: HourlySelection): HourlySeries {
  if (selection.kind === 'zone') {
    const zone = day.zones[selection.id];
    return zone ? zoneSeries(zone, routeLine([zone.source])) : none;
  }
  if (selection.kind === 'country') {
    const zones = Object.values(day.zones).filter((zone) => zone.countries.includes(selection.id));
    const combined = countryZone(zones, selection.id);
    return combined ? zoneSeries(combined, routeLine(zones.map((zone) => zone.source))) : none;
  }
  const border = day.borders[selection.id];
  if (!border) return none;
  const { from, to } = border;
  const net = border.forwardMw.map((forward, hour) => {
    const reverse = border.reverseMw[hour];
    return forward === null || reverse === null ? null : forward - reverse;
  });
  const ends = [from, to].flatMap((code) => (day.zones[code] ? [{ code, zone: day.zones[code] }] : []));
  const prices = ends
    .filter(({ zone }) => zone.priceEur)
    .map(({ code, zone }, index) => ({
      label: `${code} price`,
      values: zone.priceEur!,
      colour: index === 0 ? lineColours.gold : lineColours.muted,
      dashed: index > 0,
    }));
  return {
    lines: [
      { label: `${from} → ${to}`, values: toGw(border.forwardMw), colour: lineColours.primary },
      { label: `${to} → ${from}`, values: toGw(border.reverseMw), colour: lineColours.muted, dashed: true },
      { label: `Net flow · ${from} → ${to}`, values: toGw(net), colour: lineColours.ink },
    ],
    stack: [],
    prices,
    byType: [],
    route: routeLine(ends.map(({ zone }) => zone.source)),
    available: true,
  };
}

// The stack's total for each hour: null when any stack series misses the hour.
export function stackTotals(stack: readonly ChartSeries[]): Series {
  return Array.from({ length: hoursPerDay }, (_, hour) => {
    if (!stack.length) return null;
    let total = 0;
    for (const entry of stack) {
      const value = entry.values[hour];
      if (value === null) return null;
      total += value;
    }
    return total;
  });
}
