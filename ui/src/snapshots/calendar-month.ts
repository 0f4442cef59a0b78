// Calendar arithmetic for the snapshot calendar: month grids, month steps and keyboard moves.
import { monthNames } from '../energy/formats';
import { addDays } from '../energy/reporting-day';

export function monthOf(day: string): string {
  return day.slice(0, 7);
}

export function monthTitle(month: string): string {
  return `${monthNames[Number(month.slice(5, 7)) - 1]} ${month.slice(0, 4)}`;
}

function daysInMonth(year: number, monthIndex: number): number {
  return new Date(Date.UTC(year, monthIndex + 1, 0)).getUTCDate();
}

function iso(year: number, monthIndex: number, dayOfMonth: number): string {
  return new Date(Date.UTC(year, monthIndex, dayOfMonth)).toISOString().slice(0, 10);
}

// Moves by whole months keeping the day of month, clamped to the target month's length.
export function addMonths(day: string, count: number): string {
  const total = Number(day.slice(0, 4)) * 12 + Number(day.slice(5, 7)) - 1 + count;
  const year = Math.floor(total / 12);
  const monthIndex = total - year * 12;
  return iso(year, monthIndex, Math.min(Number(day.slice(8, 10)), daysInMonth(year, monthIndex)));
}

// The Monday-to-Sunday weeks covering a month ("YYYY-MM"); cells outside it are null.
export function monthGrid(month: string): (string | null)[][] {
  const year = Number(month.slice(0, 4));
  const monthIndex = Number(month.slice(5, 7)) - 1;
  const lead = (new Date(Date.UTC(year, monthIndex, 1)).getUTCDay() + 6) % 7;
  const cells: (string | null)[] = Array.from({ length: lead }, () => null);
  for (let d = 1; d <= daysInMonth(year, monthIndex); d += 1) cells.push(iso(year, monthIndex, d));
  while (cells.length % 7 !== 0) cells.push(null);
  const weeks: (string | null)[][] = [];
  for (let i = 0; i < cells.length; i += 7) weeks.push(cells.slice(i, i + 7));
  return weeks;
}

// Every day of a month ("YYYY-MM"), in order.
export function monthDays(month: string): string[] {
  return monthGrid(month)
    .flat()
    .filter((day): day is string => day !== null);
}

// The day cell of a month that sits in the tab order: the cursor when offered, else the month's first offered day.
export function tabStop(month: string, cursor: string, available: (day: string) => boolean): string | null {
  if (monthOf(cursor) === month && available(cursor)) return cursor;
  return monthDays(month).find(available) ?? null;
}

function nearestInMonth(month: string, dayOfMonth: number, available: (day: string) => boolean): string | null {
  let best: string | null = null;
  for (const day of monthDays(month).filter(available)) {
    if (best === null || Math.abs(Number(day.slice(8)) - dayOfMonth) < Math.abs(Number(best.slice(8)) - dayOfMonth))
      best = day;
  }
  return best;
}

// Where focus goes for a key from an offered day; null leaves it where it is.
export function moveFocus(
  from: string,
  key: string,
  shift: boolean,
  available: (day: string) => boolean,
): string | null {
  const steps: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };
  if (key in steps) {
    for (let day = addDays(from, steps[key]); monthOf(day) === monthOf(from); day = addDays(day, steps[key])) {
      if (available(day)) return day;
    }
    return null;
  }
  if (key === 'PageUp' || key === 'PageDown') {
    const target = addMonths(`${monthOf(from)}-01`, (key === 'PageUp' ? -1 : 1) * (shift ? 12 : 1));
    return nearestInMonth(monthOf(target), Number(from.slice(8)), available);
  }
  if (key === 'Home' || key === 'End') {
    const week = monthGrid(monthOf(from)).find((row) => row.includes(from)) ?? [];
    const offered = week.filter((day): day is string => day !== null && available(day));
    return (key === 'Home' ? offered[0] : offered[offered.length - 1]) ?? null;
  }
  return null;
}
