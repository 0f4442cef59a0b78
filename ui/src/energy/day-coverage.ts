// Coverage of reporting days as the saved captures give it: a day is "full" only when each main source
// reported it fully, "partial" when some source did, "none" otherwise.
import type { SnapshotEntry } from './catalogue-rows';

export type Coverage = 'full' | 'partial' | 'none';

export const mainSources = ['storage', 'lng', 'electricity', 'prices', 'generationWeek'] as const;

// Source coverage per day. Climate normals stand for a month, not a day, and never mark one.
export function sourceCoverageByDay(rows: readonly SnapshotEntry[]): Map<string, Map<string, Coverage>> {
  const days = new Map<string, Map<string, Coverage>>();
  for (const row of rows) {
    for (const feed of row.feeds) {
      if (feed.key === 'copernicusPecd') continue;
      const coverage = feed.reportedCoverage ?? feed.status;
      const day = feed.reportedDate ?? (feed.status !== 'none' ? row.requestedDate : null);
      if (!day || coverage === 'none') continue;
      let sources = days.get(day);
      if (!sources) days.set(day, (sources = new Map()));
      if (sources.get(feed.key) !== 'full') sources.set(feed.key, coverage);
    }
  }
  return days;
}

export function dayCoverage(sources: ReadonlyMap<string, Coverage> | undefined): Coverage {
  if (!sources || sources.size === 0) return 'none';
  return mainSources.every((key) => sources.get(key) === 'full') ? 'full' : 'partial';
}
