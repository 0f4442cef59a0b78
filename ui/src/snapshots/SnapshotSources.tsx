// Where each reading of a capture came from: every source with its links, day and attribution, then
// the feeds that brought no source with them and what became of them.
import { SupplementalReadings } from './SupplementalReadings';
import { climateNormalDay, formatDay } from '../energy/formats';
import type { EnergySnapshot, FeedResult } from '../energy/schema';
import { SourceLinks } from '../energy/SourceLinks';
import './snapshot-sources.css';
import { periodLabel, sourceName } from '../energy/vocabulary';

function sourceDay(key: string, day: string): string {
  return key === 'copernicusPecd'
    ? `${periodLabel(key)} ${climateNormalDay(day)}`
    : `${periodLabel(key)} ${formatDay(day)}`;
}

function feedStatus(feed: FeedResult, today: string): string {
  if (feed.outcome === 'error') return feed.status === 'partial' ? 'Partial · Source error' : 'Source error';
  if (feed.outcome === 'reported') return 'Readings saved';
  if (feed.reportedDate === today && feed.key === 'electricity') return 'Day in progress';
  if (feed.reportedDate === today && feed.key === 'generationWeek') return 'Week in progress';
  return 'No readings saved';
}

export function SnapshotSources({ snapshot, now = Date.now() }: { snapshot: EnergySnapshot | null; now?: number }) {
  if (!snapshot) return <p className="snapshot-sources-empty">No snapshot is open.</p>;
  const feeds = snapshot.feedResults ?? [];
  const sourced = new Set(snapshot.sources.map((source) => source.key));
  const today = new Date(now).toISOString().slice(0, 10);
  return (
    <ul className="snapshot-sources">
      {snapshot.sources.map((source) => {
        const detail = feeds.find((feed) => feed.key === source.key)?.detail;
        const readings = (snapshot.supplementalReadings ?? []).filter((reading) => reading.source === source.key);
        return (
          <li key={source.key} className="snapshot-source">
            <span className="snapshot-source-name">{source.name}</span>
            <SourceLinks source={source.key} url={source.url} />
            <span>
              {sourceDay(source.key, source.date)}
              {source.sample ? ' · Sample' : ''}
            </span>
            <span className="snapshot-source-note">{source.attribution}</span>
            {detail ? <span className="snapshot-source-note">{detail}</span> : null}
            {readings.length ? (
              <details className="snapshot-source-readings">
                <summary>
                  View {readings.length} {readings.length === 1 ? 'reading' : 'readings'}
                </summary>
                <SupplementalReadings readings={readings} />
              </details>
            ) : null}
          </li>
        );
      })}
      {feeds
        .filter((feed) => !sourced.has(feed.key))
        .map((feed) => (
          <li key={`feed-${feed.key}`} className="snapshot-source">
            <span className="snapshot-source-name">{sourceName(feed.key)}</span>
            <span>{feedStatus(feed, today)}</span>
            {feed.reportedDate ? <span>{sourceDay(feed.key, feed.reportedDate)}</span> : null}
            {feed.detail ? <span className="snapshot-source-note">{feed.detail}</span> : null}
            {feed.sourceUrl ? <SourceLinks source={feed.key} url={feed.sourceUrl} /> : null}
          </li>
        ))}
    </ul>
  );
}
