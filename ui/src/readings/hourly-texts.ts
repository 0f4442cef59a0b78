// The hourly card's words: one summary sentence per total and price series, and the three tables.
import { hoursPerDay, type Series } from './hourly-day';
import type { ChartSeries } from './hourly-series';
import { upTo } from './numbers';

export const hourLabel = (hour: number) => `${String(hour).padStart(2, '0')}:00`;

// "{label}: no reported hours." or "{label}: {n} of 24 UTC hours reported. {Latest|Last} {HH}:00 UTC hour {value} {unit}."
export function summarySentence(label: string, values: Series, unit: string, today: boolean): string {
  const reported = values.filter((value) => value !== null).length;
  if (!reported) return `${label}: no reported hours.`;
  const hour = values.findLastIndex((value) => value !== null);
  return `${label}: ${reported} of ${hoursPerDay} UTC hours reported. ${today ? 'Latest' : 'Last'} ${hourLabel(hour)} UTC hour ${upTo(values[hour]!, 2)} ${unit}.`;
}

export type HourlyTable = { title: string; columns: string[]; rows: { hour: string; cells: string[] }[] };

function table(title: string, columns: { label: string; values: Series }[]): HourlyTable {
  return {
    title,
    columns: columns.map((column) => column.label),
    rows: Array.from({ length: hoursPerDay }, (_, hour) => ({
      hour: hourLabel(hour),
      cells: columns.map(({ values }) => (values[hour] === null ? 'Missing' : upTo(values[hour]!, 2))),
    })),
  };
}

type TableInput = {
  lines: ChartSeries[];
  stack: ChartSeries[];
  total: Series | null;
  prices: ChartSeries[];
  byType: ChartSeries[];
  stackLabel: string;
};

export function hourlyTables({ lines, stack, total, prices, byType, stackLabel }: TableInput): HourlyTable[] {
  const tables = [
    table('Show hourly values', [
      ...lines.map((line) => ({ label: `${line.label} · GW`, values: line.values })),
      ...(total ? [{ label: `${stackLabel} · GW`, values: total }] : []),
      ...prices.map((price) => ({ label: `${price.label} · €/MWh`, values: price.values })),
    ]),
  ];
  if (stack.length > 1) {
    tables.push(
      table(
        `Show ${stackLabel.toLowerCase()} by fuel group`,
        stack.map((entry) => ({ label: `${entry.label} · GW`, values: entry.values })),
      ),
    );
  }
  if (byType.length) {
    tables.push(
      table(
        'Show generation by ENTSO-E production type',
        byType.map((entry) => ({ label: `${entry.label} · GW`, values: entry.values })),
      ),
    );
  }
  return tables;
}
