// What the snapshots screen reads off a catalogue row: coverage, data, errors, its label and search text.
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { ListState } from '../energy/controller/snapshot-actions';
import { formatDay, formatTime } from '../energy/formats';
import { sourceName } from '../energy/vocabulary';

import { type Coverage, feedCoverage } from '../energy/day-coverage';

export { type Coverage, type Feed, feedCoverage, mainSources } from '../energy/day-coverage';
export { rowUnreadableReason, withUnreadable } from '../energy/unreadable-captures';

export const coverageNames: Record<Coverage, string> = { full: 'Full', partial: 'Partial', none: 'Not loaded' };

// What stands in for rows before the list has arrived; the window's error bar says why a failed one failed.
export function unlistedText(listing: ListState): string {
  return listing === 'loading' ? 'Loading snapshots…' : 'Snapshot list could not load.';
}

export function rowHasData(row: SnapshotEntry): boolean {
  return row.coverage !== 'none' || row.feeds.some((feed) => feedCoverage(feed) !== 'none');
}

export function rowHasError(row: SnapshotEntry): boolean {
  return row.feeds.some((feed) => feed.outcome === 'error');
}

// The day a row was saved for: its requested day, else its board day.
export function rowDay(row: SnapshotEntry): string | null {
  return row.requestedDate ?? row.boardDay ?? null;
}

export function rowLabel(row: SnapshotEntry): string {
  if (row.requestedDate) return formatDay(row.requestedDate);
  if (row.boardDay) return `${formatDay(row.boardDay)} · latest feeds`;
  return 'Latest feeds';
}

// When a row was made: "Saved {time}", or for the built-in example, which was never saved, what it is.
export function rowTimeText(row: Pick<SnapshotEntry, 'bundled' | 'capturedAt'>): string {
  return row.bundled ? `Built-in example · ${formatTime(row.capturedAt)}` : `Saved ${formatTime(row.capturedAt)}`;
}

// What the list says of a capture that cannot be read: what is wrong and what the person can do.
export function unreadableText(row: SnapshotEntry): string {
  return `Damaged, so it cannot be opened. Delete it and ${row.requestedDate ? 'request the day again' : 'request the latest data'}.`;
}

export function rowSearchText(row: SnapshotEntry): string {
  const parts: string[] = [
    rowLabel(row),
    row.requestedDate ?? '',
    row.boardDay ?? '',
    row.capturedAt,
    formatTime(row.capturedAt),
    row.coverage,
  ];
  for (const feed of row.feeds) {
    parts.push(sourceName(feed.key), feed.outcome, feed.detail);
    if (feed.reportedDate) parts.push(formatDay(feed.reportedDate), feed.reportedDate);
  }
  return parts
    .filter((part) => part !== '')
    .map((part) => part.toLowerCase())
    .join(' ');
}
