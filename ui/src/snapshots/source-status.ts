// How the preview lists and words a capture's sources.
import type { SnapshotEntry } from '../energy/catalogue-rows';
import { supplementalSources } from '../energy/schema';
import { coverageNames, feedCoverage, mainSources, type Feed } from './rows';
import { sourceEnabled, type SourceSwitches } from './source-refresh';

// A source the capture did not try, listed so that it can still be refreshed.
function notAttempted(key: string): Feed {
  return { key, status: 'none', outcome: 'noData', detail: '', attempted: false };
}

// Every feed of the row, then each enabled source the row lacks, as not attempted.
export function captureSources(row: SnapshotEntry, switches: SourceSwitches): Feed[] {
  const present = new Set(row.feeds.map((feed) => feed.key));
  const missing = ['marketBoard', ...mainSources, ...supplementalSources].filter(
    (key) => !present.has(key) && sourceEnabled(key, switches),
  );
  return [...row.feeds, ...missing.map(notAttempted)];
}

export function feedStatus(feed: Feed, today: string): string {
  const coverage = feedCoverage(feed);
  if (feed.outcome === 'error')
    return coverage === 'none' ? 'Source error' : `${coverageNames[coverage]} · Source error`;
  if (feed.outcome === 'sample') return 'Sample';
  if (coverage === 'none') {
    const day = feed.reportedDate;
    if (feed.attempted && day === today && feed.key === 'electricity') return 'Day in progress';
    if (feed.attempted && day === today && feed.key === 'generationWeek') return 'Week in progress';
    return feed.attempted ? 'No data' : 'Not loaded';
  }
  return coverageNames[coverage];
}
