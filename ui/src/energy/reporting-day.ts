// Reporting days as people type them: "YYYY-MM-DD", "DD/MM/YYYY" or "DDMMYYYY", always a real UTC day.
import { isoDay } from './schema';

export const reportingDayMessage = 'Enter YYYY-MM-DD or DDMMYYYY through today.';

const monthNames = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

// The day as "YYYY-MM-DD", or null when the text names no real day. The page's own form, "18 Dec 2026",
// which its day fields show, reads back too.
export function parseReportingDay(text: string): string | null {
  const trimmed = text.trim();
  const dayFirst = /^(\d{2})(\/?)(\d{2})\2(\d{4})$/.exec(trimmed);
  const written = /^(\d{1,2}) ([a-z]{3}) (\d{4})$/i.exec(trimmed);
  const month = written ? monthNames.indexOf(written[2].toLowerCase()) + 1 : 0;
  const candidate = dayFirst
    ? `${dayFirst[4]}-${dayFirst[3]}-${dayFirst[1]}`
    : written && month > 0
      ? `${written[3]}-${String(month).padStart(2, '0')}-${written[1].padStart(2, '0')}`
      : trimmed;
  return isoDay.safeParse(candidate).success ? candidate : null;
}

// Today as a UTC day, from a time or milliseconds since 1970.
export function utcToday(now: Date | number = new Date()): string {
  return new Date(now).toISOString().slice(0, 10);
}

// A typed day that may be jumped to: parsable and not after today; else the field's message.
export function checkJumpDay(text: string, today: string): { day: string } | { message: string } {
  const day = parseReportingDay(text);
  if (day === null || day > today) return { message: reportingDayMessage };
  return { day };
}

// Moves a day by whole days.
export function addDays(day: string, count: number): string {
  const date = new Date(`${day}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() + count);
  return date.toISOString().slice(0, 10);
}
