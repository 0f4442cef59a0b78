// Numbers and notes the energy views print. Days and times come from the shared date formats.
import { britishNumber } from '../lib/number-formats';
import type { Country } from './schema';

export { formatDay, formatTime } from '../lib/dates';

function trimmed(value: number, decimals: number): string {
  return britishNumber(value, { maximumFractionDigits: decimals, useGrouping: false });
}

// 0 as "0"; below 0.01 in magnitude with at most two significant digits; else at most two decimals.
export function formatValue(value: number): string {
  if (value === 0) return '0';
  if (Math.abs(value) < 0.01) return britishNumber(value, { maximumSignificantDigits: 2, useGrouping: false });
  return trimmed(value, 2);
}

// A metric's reading: at most one decimal.
export function formatReading(value: number): string {
  return trimmed(value, 1);
}

// The calendar's months by name, January first.
export const monthNames = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

// A climate normal stands for its calendar month over the baseline years.
export function climateNormalDay(day: string): string {
  const month = /^\d{4}-(\d{2})-\d{2}$/.exec(day);
  const name = month ? monthNames[Number(month[1]) - 1] : undefined;
  return name ? `${name} · 1991–2020` : day;
}

const coverageMetrics = new Set(['demand', 'renewablesShare']);

// How much of a country's load a demand or renewable-share reading covers; null when there is nothing to say.
export function loadCoverageNote(country: Pick<Country, 'loadCoverage'>, metricKey: string): string | null {
  if (!coverageMetrics.has(metricKey)) return null;
  const coverage = country.loadCoverage;
  if (coverage === null || coverage === undefined) return 'Load coverage unknown';
  if (coverage >= 1) return null;
  return `${Math.round(coverage * 100)}% of load zones have a complete day`;
}

export type ListedMetric = Omit<Country['metrics'][number], 'value'> & { value: number | null };

// A country with a generation week and no weekly-generation metric gets one, so views list it beside the
// others; its reading stays with the week itself and is never shown as a number here.
export function metricsWithWeek(country: Country): ListedMetric[] {
  if (!country.generationWeek || country.metrics.some((metric) => metric.key === 'weeklyGeneration'))
    return country.metrics;
  return [
    ...country.metrics,
    {
      key: 'weeklyGeneration',
      source: 'generationWeek',
      label: 'Seven-day reported electricity generation',
      unit: 'GWh',
      value: null,
    },
  ];
}
