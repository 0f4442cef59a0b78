// The hourly chart's geometry: its sizes, the 24 hour bands and the value axes.
import { scaleBand, scaleLinear, type ScaleBand, type ScaleLinear } from 'd3';
import { hoursPerDay, type Series } from './hourly-day';

export const chartWidth = 320;
export const mainHeight = 132;
export const priceHeight = 62;
export const chartMargin = { top: 14, right: 4, bottom: 16, left: 32 };

export const hourTicks = [0, 6, 12, 18];

export function hourBands(): ScaleBand<number> {
  return scaleBand<number>()
    .domain(Array.from({ length: hoursPerDay }, (_, hour) => hour))
    .range([chartMargin.left, chartWidth - chartMargin.right])
    .paddingInner(0.18);
}

// From min(0, values) to max(0, values); a flat set gets one unit of room.
export function valueDomain(values: readonly (number | null)[]): [number, number] {
  const known = values.filter((value): value is number => value !== null && Number.isFinite(value));
  const low = Math.min(0, ...known);
  const high = Math.max(0, ...known);
  return low === high ? [low, low + 1] : [low, high];
}

export function valueScale(
  values: readonly (number | null)[],
  height: number,
  ticks: number,
): { scale: ScaleLinear<number, number>; ticks: number[] } {
  const scale = scaleLinear()
    .domain(valueDomain(values))
    .range([height - chartMargin.bottom, chartMargin.top])
    .nice(ticks);
  return { scale, ticks: scale.ticks(ticks) };
}

export const tickText = (value: number) => String(Math.round(value * 10) / 10 || 0);

// Runs of consecutive valued hours: each run of two or more is a line, a lone hour a dot.
export function valueRuns(values: Series): number[][] {
  const runs: number[][] = [];
  let current: number[] = [];
  values.forEach((value, hour) => {
    if (value === null) {
      if (current.length) runs.push(current);
      current = [];
    } else current.push(hour);
  });
  if (current.length) runs.push(current);
  return runs;
}
