// The hourly readings of one UTC day for a zone, a country or a border, from the page-wide cache.
import { useMemo } from 'react';
import { formatDay } from '../lib/dates';
import { selectionSeries, type HourlySelection } from './hourly-series';
import { HourlyChart } from './HourlyChart';
import { useHourlyDay } from './use-hourly-day';

type Props = { day: string; selection: HourlySelection; subject: string };

export function HourlyReadingsCard({ day, selection, subject }: Props) {
  const { data, loading, error, future, refresh } = useHourlyDay(day);
  const series = useMemo(() => (data ? selectionSeries(data, selection) : null), [data, selection]);
  return (
    <section className="hourly-card" aria-label={`Hourly readings · ${subject}`}>
      <header className="hourly-header">
        <h4>Hourly readings</h4>
        <span>UTC day {formatDay(day)}</span>
      </header>
      <HourlyChart
        subject={subject}
        day={day}
        lines={series?.lines ?? []}
        stack={series?.stack ?? []}
        prices={series?.prices ?? []}
        byType={series?.byType ?? []}
        route={series?.route ?? ''}
        updatedAt={data?.updatedAt ?? null}
        loading={loading}
        error={error}
        future={future}
        available={data !== null && data !== undefined}
        onRefresh={refresh}
      />
    </section>
  );
}
