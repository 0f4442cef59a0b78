// The forward curve's axes: a front-weighted or calendar time axis, its ticks, and the price axis.
import { scaleLinear, scaleSymlog, scaleUtc, utcDay, utcMonday, utcMonth, utcYear } from 'd3';
import { DAY_MS, months, type Contract } from './contracts';

export const margin = { top: 18, right: 14, bottom: 22, left: 46 };
export const tickGap = 46;

export type AxisMode = 'front' | 'calendar';

export function chartSize(frameWidth: number, fill: boolean, paneHeight: number): { width: number; height: number } {
  return { width: Math.max(240, frameWidth), height: fill ? Math.max(200, paneHeight) : 232 };
}

// Front-weighted by default when the market trades contracts shorter than a month.
export function defaultAxisMode(contracts: readonly Contract[]): AxisMode {
  return contracts.some(
    (contract) => contract.tenor === 'day' || contract.tenor === 'weekend' || contract.tenor === 'week',
  )
    ? 'front'
    : 'calendar';
}

// From the earlier of the first contract's trade day and the first delivery start, to the latest end.
export function timeDomain(contracts: readonly Contract[]): [number, number] {
  const firstTrade = Date.parse(`${contracts[0].tradeTime.slice(0, 10)}T00:00:00Z`);
  const firstDelivery = Math.min(...contracts.map((contract) => contract.start));
  const start = Number.isNaN(firstTrade) ? firstDelivery : Math.min(firstTrade, firstDelivery);
  return [start, Math.max(...contracts.map((contract) => contract.end))];
}

export type TimeScale = {
  (time: number): number;
  mode: AxisMode;
  domain: [number, number];
  range: [number, number];
  invert: (x: number) => number;
};

export function timeScale(mode: AxisMode, domain: [number, number], range: [number, number]): TimeScale {
  const [start, end] = domain;
  let project: (time: number) => number;
  let invert: (x: number) => number;
  if (mode === 'front') {
    const days = scaleSymlog()
      .constant(10)
      .domain([0, (end - start) / DAY_MS])
      .range(range);
    project = (time) => days((time - start) / DAY_MS);
    invert = (x) => start + days.invert(x) * DAY_MS;
  } else {
    const calendar = scaleUtc().domain([start, end]).range(range);
    project = (time) => calendar(time);
    invert = (x) => calendar.invert(x).getTime();
  }
  return Object.assign(project, { mode, domain, range, invert });
}

export type Tick = { time: number; x: number; label: string };

// Candidates by rank (years, quarters, months, Mondays, the first days); each is kept unless it falls
// outside the axis or within 46 px of a tick already kept.
export function timeTicks(scale: TimeScale): Tick[] {
  const [start, end] = scale.domain;
  const from = new Date(start);
  const to = new Date(end + 1);
  const span = (end - start) / DAY_MS;
  const mondayEnd = span >= 1200 ? new Date(Math.min(end + 1, start + 70 * DAY_MS)) : to;
  const monthLabel = (date: Date) =>
    date.getUTCMonth() === 0 ? `${months[0]} ${date.getUTCFullYear()}` : months[date.getUTCMonth()];
  const dayLabel = (date: Date) => `${date.getUTCDate()} ${months[date.getUTCMonth()]}`;
  const candidates: { date: Date; label: string }[] = [
    ...utcYear.range(from, to).map((date) => ({ date, label: String(date.getUTCFullYear()) })),
    ...utcMonth
      .every(3)!
      .range(from, to)
      .map((date) => ({ date, label: monthLabel(date) })),
    ...utcMonth.range(from, to).map((date) => ({ date, label: monthLabel(date) })),
    ...utcMonday.range(from, mondayEnd).map((date) => ({ date, label: dayLabel(date) })),
    ...utcDay
      .range(from, to)
      .slice(0, 21)
      .map((date) => ({ date, label: dayLabel(date) })),
  ];
  const [left, right] = scale.range;
  const kept: Tick[] = [];
  for (const { date, label } of candidates) {
    const time = date.getTime();
    const x = scale(time);
    if (time < start || time > end || x < left || x > right) continue;
    if (kept.some((tick) => Math.abs(tick.x - x) < tickGap)) continue;
    kept.push({ time, x, label });
  }
  return kept.sort((a, b) => a.time - b.time);
}

// The price axis over every drawn price, padded and rounded to nice values with five ticks.
export function priceScale(prices: readonly number[], range: [number, number]) {
  const low = Math.min(...prices);
  const high = Math.max(...prices);
  const pad = Math.max(0.08 * (high - low), 0.01 * Math.abs(high), 0.5);
  const scale = scaleLinear()
    .domain([low - pad, high + pad])
    .range(range)
    .nice(5);
  return { scale, ticks: scale.ticks(5) };
}
