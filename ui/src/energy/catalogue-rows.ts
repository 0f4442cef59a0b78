// The catalogue's rows of saved captures, as the list commands answer them. Rows are checked like any
// other reply the page reads, but keep keys they do not name: other views read more of a row than this.
import { z } from 'zod';
import { checkReply } from '../lib/replies';
import { isIsoDay, isoDay } from './schema';

const feedSummary = z.looseObject({
  key: z.string(),
  status: z.enum(['full', 'partial', 'none']),
  outcome: z.enum(['reported', 'otherDay', 'noData', 'error', 'sample']),
  reportedDate: isoDay.nullish(),
  reportedCoverage: z.enum(['full', 'partial', 'none']).optional(),
  detail: z.string(),
  attempted: z.boolean(),
  sourceUrl: z.string().nullish(),
  week: z
    .looseObject({
      start: z.string(),
      end: z.string(),
      latestReadingDay: z.string().nullish(),
      observedDays: z.number(),
      countriesWithTotal: z.number(),
    })
    .optional(),
});

export const snapshotEntry = z.looseObject({
  id: z.string(),
  capturedAt: z.string(),
  requestedDate: isoDay.nullable(),
  boardDay: isoDay.nullish(),
  archived: z.boolean(),
  bundled: z.boolean(),
  coverage: z.enum(['full', 'partial', 'none']),
  feeds: z.array(feedSummary),
});

export type SnapshotEntry = z.output<typeof snapshotEntry>;

// Rows as the back end writes them pass a check written out by hand: ten years of daily captures are
// thousands of rows, which the schema takes hundreds of milliseconds over. It accepts only what the
// schema accepts; any other row goes to the schema, which accepts it or names the fault.
const coverages = new Set<unknown>(['full', 'partial', 'none']);
const outcomes = new Set<unknown>(['reported', 'otherDay', 'noData', 'error', 'sample']);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function dayOrNull(value: unknown): boolean {
  return value === null || (typeof value === 'string' && isIsoDay(value));
}

function plainFeed(feed: unknown): boolean {
  if (!isRecord(feed)) return false;
  const { key, status, outcome, reportedDate, reportedCoverage, detail, attempted, sourceUrl, week } = feed;
  return (
    typeof key === 'string' &&
    coverages.has(status) &&
    outcomes.has(outcome) &&
    (reportedDate === undefined || dayOrNull(reportedDate)) &&
    (reportedCoverage === undefined || coverages.has(reportedCoverage)) &&
    typeof detail === 'string' &&
    typeof attempted === 'boolean' &&
    (sourceUrl === undefined || sourceUrl === null || typeof sourceUrl === 'string') &&
    week === undefined
  );
}

export function plainRow(row: unknown): row is SnapshotEntry {
  if (!isRecord(row)) return false;
  const { id, capturedAt, requestedDate, boardDay, archived, bundled, coverage, feeds } = row;
  return (
    typeof id === 'string' &&
    typeof capturedAt === 'string' &&
    dayOrNull(requestedDate) &&
    (boardDay === undefined || dayOrNull(boardDay)) &&
    typeof archived === 'boolean' &&
    typeof bundled === 'boolean' &&
    coverages.has(coverage) &&
    Array.isArray(feeds) &&
    feeds.every(plainFeed)
  );
}

// A list command's reply (list, delete, archive), checked.
export function parseSnapshotList(command: string, value: unknown): SnapshotEntry[] {
  if (Array.isArray(value) && value.every(plainRow)) return value;
  return checkReply(command, z.array(snapshotEntry), value);
}

export function parseSnapshotEntry(command: string, value: unknown): SnapshotEntry {
  return plainRow(value) ? value : checkReply(command, snapshotEntry, value);
}
