// What the preview of a day says about each source: its coverage there and the other days its feeds report.
import type { SnapshotEntry } from '../energy/catalogue-rows';
import { supplementalSources } from '../energy/schema';
import type { DayState } from './day-index';
import { coverageNames, feedCoverage, type Feed } from './rows';
import { sourceEnabled, type SourceSwitches } from './source-refresh';

export function feedsFor(rows: readonly SnapshotEntry[], key: string): Feed[] {
  return rows.flatMap((row) => row.feeds.filter((feed) => feed.key === key));
}

// The line's status: coverage (noting a failed first feed), else an error, progress or emptiness.
export function daySourceStatus(
  key: string,
  state: DayState,
  feeds: readonly Feed[],
  date: string,
  today: string,
): string {
  const coverage = state.sources.get(key);
  const failed = feeds[0]?.outcome === 'error';
  if (coverage) return `${coverageNames[coverage]}${failed ? ' · Source error' : ''}`;
  if (failed) return 'Source error';
  if (feeds.length === 0) return 'Not loaded';
  if (date === today && key === 'electricity') return 'Day in progress';
  if (date === today && key === 'generationWeek') return 'Week in progress';
  return 'No data';
}

// Other days the source's feeds reported with data; the selected day itself only for climate normals.
export function otherReportedDays(
  feeds: readonly Feed[],
  date: string,
  key: string,
): { day: string; coverage: string }[] {
  const seen = new Map<string, string>();
  for (const feed of feeds) {
    const day = feed.reportedDate;
    const coverage = feedCoverage(feed);
    if (!day || coverage === 'none' || (feed.outcome !== 'reported' && feed.outcome !== 'otherDay')) continue;
    if (day === date && key !== 'copernicusPecd') continue;
    if (!seen.has(day)) seen.set(day, coverageNames[coverage]);
  }
  return [...seen].map(([day, coverage]) => ({ day, coverage }));
}

// Supplemental sources worth a line for the day: covered there, with feeds, or enabled.
export function additionalSources(state: DayState, rows: readonly SnapshotEntry[], switches: SourceSwitches): string[] {
  return supplementalSources.filter(
    (key) => state.sources.has(key) || feedsFor(rows, key).length > 0 || sourceEnabled(key, switches),
  );
}
