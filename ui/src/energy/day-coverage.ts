// Coverage of reporting days as the saved captures give it: a day is "full" only when each main source
// reported it fully, "partial" when some source did, "none" otherwise.
import type { SnapshotEntry } from './catalogue-rows';

export type Coverage = 'full' | 'partial' | 'none';
export type Feed = SnapshotEntry['feeds'][number];

export const mainSources = ['storage', 'lng', 'electricity', 'prices', 'generationWeek'] as const;

export function feedCoverage(feed: Feed): Coverage {
  return feed.reportedCoverage ?? feed.status;
}

// The day a feed of a row marks with its coverage, or null when it marks none. Climate normals stand
// for a month, not a day, and never mark one.
export function markedDay(row: SnapshotEntry, feed: Feed): { day: string; coverage: Coverage } | null {
  if (feed.key === 'copernicusPecd') return null;
  const coverage = feedCoverage(feed);
  const day = feed.reportedDate ?? (feed.status !== 'none' ? row.requestedDate : null);
  return day && coverage !== 'none' ? { day, coverage } : null;
}

// Keeps a source's best coverage of a day.
export function noteCoverage(sources: Map<string, Coverage>, key: string, coverage: Coverage): void {
  if (sources.get(key) !== 'full') sources.set(key, coverage);
}

// Source coverage per day.
export function sourceCoverageByDay(rows: readonly SnapshotEntry[]): Map<string, Map<string, Coverage>> {
  const days = new Map<string, Map<string, Coverage>>();
  for (const row of rows) {
    for (const feed of row.feeds) {
      const marked = markedDay(row, feed);
      if (!marked) continue;
      let sources = days.get(marked.day);
      if (!sources) days.set(marked.day, (sources = new Map()));
      noteCoverage(sources, feed.key, marked.coverage);
    }
  }
  return days;
}

export function dayCoverage(sources: ReadonlyMap<string, Coverage> | undefined): Coverage {
  if (!sources || sources.size === 0) return 'none';
  return mainSources.every((key) => sources.get(key) === 'full') ? 'full' : 'partial';
}
