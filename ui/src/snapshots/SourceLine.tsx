// One source of a capture in the preview: its status, the day it reports, details, links and refresh.
import { desktopMode } from '../bridge/bridge';
import { climateNormalDay, formatDay } from '../energy/formats';
import { SourceLinks } from '../energy/SourceLinks';
import { periodLabel, sourceName } from '../energy/vocabulary';
import type { Feed } from './rows';
import { refreshBlockedReason, refreshLabel, type SourceSwitches } from './source-refresh';
import { feedStatus } from './source-status';

export type RefreshSource = (source: string, date: string) => void;

type Props = {
  feed: Feed;
  day: string | null;
  today: string;
  switches: SourceSwitches;
  disabled: boolean;
  onRefresh: RefreshSource;
  onShowDay: (day: string) => void;
};

export function WeekBlock({ week, onShowDay }: { week: NonNullable<Feed['week']>; onShowDay: (day: string) => void }) {
  const totals = week.countriesWithTotal;
  return (
    <>
      <p>
        {formatDay(week.start)} – {formatDay(week.end)} · UTC
      </p>
      <p>
        {week.observedDays} of 7 days reported ·{' '}
        {totals > 0
          ? `${totals} ${totals === 1 ? 'national weekly total' : 'national weekly totals'}`
          : 'No national weekly total'}
      </p>
      {week.latestReadingDay && week.latestReadingDay !== week.end && (
        <p>
          Latest daily reading{' '}
          <button type="button" className="link" onClick={() => onShowDay(week.latestReadingDay!)}>
            {formatDay(week.latestReadingDay)}
          </button>
        </p>
      )}
    </>
  );
}

export function RefreshButton({
  source,
  day,
  switches,
  disabled,
  onRefresh,
}: {
  source: string;
  day: string | null;
  switches: SourceSwitches;
  disabled: boolean;
  onRefresh: RefreshSource;
}) {
  const reason = refreshBlockedReason(source, day, switches, desktopMode);
  return (
    <button
      type="button"
      className="source-refresh"
      title={reason ?? undefined}
      disabled={reason !== null || disabled}
      onClick={() => day && onRefresh(source, day)}
    >
      {refreshLabel(source, day)}
    </button>
  );
}

export function SourceLine({ feed, day, today, switches, disabled, onRefresh, onShowDay }: Props) {
  const reported = feed.reportedDate;
  const coverageNone = (feed.reportedCoverage ?? feed.status) === 'none';
  return (
    <li className="source-line">
      <span className="source-name">{sourceName(feed.key)}</span>{' '}
      <span className="source-status">{feedStatus(feed, today)}</span>{' '}
      <RefreshButton source={feed.key} day={day} switches={switches} disabled={disabled} onRefresh={onRefresh} />
      {feed.key === 'generationWeek' && feed.week ? (
        <WeekBlock week={feed.week} onShowDay={onShowDay} />
      ) : feed.key === 'copernicusPecd' && reported ? (
        <p>{climateNormalDay(reported)}</p>
      ) : (
        reported && (
          <p>
            {periodLabel(feed.key)}{' '}
            <button
              type="button"
              className="link"
              aria-label={`Show ${formatDay(reported)} in calendar`}
              onClick={() => onShowDay(reported)}
            >
              {formatDay(reported)}
            </button>
            {feed.outcome === 'otherDay' && (coverageNone ? '. No readings saved.' : ' · Readings saved')}
          </p>
        )
      )}
      {/* A source the capture never asked has nothing to say beyond "Not loaded". */}
      {feed.detail &&
        feed.attempted &&
        (feed.outcome === 'otherDay' || feed.week ? (
          <details>
            <summary>Source details</summary>
            <p>{feed.detail}</p>
          </details>
        ) : (
          <p className="source-detail">{feed.detail}</p>
        ))}
      {feed.sourceUrl && <SourceLinks source={feed.key} url={feed.sourceUrl} />}
    </li>
  );
}
