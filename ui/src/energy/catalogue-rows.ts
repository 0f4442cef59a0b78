// The catalogue's rows of saved captures, as the list commands answer them. Rows are checked like any
// other reply the page reads, but keep keys they do not name: other views read more of a row than this.
import { z } from 'zod';
import { checkReply } from '../lib/replies';
import { isoDay } from './schema';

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

// A list command's reply (list, delete, archive), checked.
export function parseSnapshotList(command: string, value: unknown): SnapshotEntry[] {
  return checkReply(command, z.array(snapshotEntry), value);
}

export function parseSnapshotEntry(command: string, value: unknown): SnapshotEntry {
  return checkReply(command, snapshotEntry, value);
}
