// The Item Preview of a country: its national demand, hourly readings and reading history, one section
// per source with its readings, the weekly generation, supplemental readings, reporting notes and sources.
import { useEffect, useRef } from 'react';
import { MessageSquarePlus, Pin } from 'lucide-react';
import type { Country, EnergySnapshot } from '../energy/schema';
import { formatDay, formatReading, formatTime, loadCoverageNote, metricsWithWeek } from '../energy/formats';
import { sourceName } from '../energy/vocabulary';
import { utcToday } from '../energy/reporting-day';
import { ExternalLink } from '../energy/ExternalLink';
import { SourceLinks } from '../energy/SourceLinks';
import { SupplementalReadings } from '../snapshots/SupplementalReadings';
import { placeReadings } from '../board/place-readings';
import type { PreviewSections } from '../board/BoardPreview';
import { isEstimated } from './atlas-model';
import { captureDay, demandText } from './demand';
import { nationalDemand, reportingNotes } from './preview-texts';
import { topicOf } from '../tree/tree-model';
import { britishNumber } from '../lib/number-formats';

type Props = {
  country: Country;
  snapshot: EnergySnapshot;
  // Starts a chat about the country.
  ask?: () => void;
  // Pins the preview into a window of its own.
  detach?: () => void;
  metricKey: string | null;
  pinned: boolean;
  sections?: PreviewSections;
};

const sourceOrder = ['electricity', 'generationWeek', 'storage', 'lng', 'prices'];
const shortDay = (day: string) => formatDay(day).replace(/ \d{4}$/, '');
const coverageNames: Record<string, string> = {
  complete: 'Complete',
  partial: 'Partial',
  missing: 'Missing',
  'shared-area': 'Shared bidding zone',
  'outside-coverage': 'Outside reporting area',
  unavailable: 'Source unavailable',
};

function WeekBlock({ country }: { country: Country }) {
  const week = country.generationWeek;
  if (!week) return null;
  const metric = country.metrics.find((entry) => entry.key === 'weeklyGeneration');
  const complete = week.filter((day) => day.coverage === 'complete').length;
  const value = metric
    ? `${formatReading(metric.value)} ${metric.unit}`
    : week.every((day) => day.gwh === null)
      ? 'Unavailable'
      : 'Needs 7 complete days';
  const all = week.every((day) => day.coverage === 'shared-area')
    ? ' · Shared bidding zone'
    : week.every((day) => day.coverage === 'outside-coverage')
      ? ' · Outside reporting area'
      : '';
  return (
    <div className="country-week">
      <p>
        Seven-day reported electricity generation <strong>{value}</strong>
      </p>
      <p>{`${complete} of 7 days have complete data${all}`}</p>
      <details>
        <summary>Daily generation and reporting zones</summary>
        <table>
          <thead>
            <tr>
              <th>UTC day</th>
              <th>GWh</th>
              <th>Coverage</th>
            </tr>
          </thead>
          <tbody>
            {week.map((day) => (
              <tr key={day.date}>
                <td>
                  <ExternalLink href={day.sourceUrl} label={formatDay(day.date)} />
                </td>
                <td>
                  {day.gwh === null
                    ? '—'
                    : britishNumber(day.gwh, { minimumFractionDigits: 1, maximumFractionDigits: 1 })}
                </td>
                <td>{`${coverageNames[day.coverage]} · ${day.completeZones}/${day.expectedZones} zones`}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>
    </div>
  );
}

function SourceSection({ snapshot, country, source }: { snapshot: EnergySnapshot; country: Country; source: string }) {
  const entry = snapshot.sources.find((candidate) => candidate.key === source);
  const metrics = metricsWithWeek(country).filter(
    (metric) => metric.source === source && metric.key !== 'weeklyGeneration',
  );
  const week = country.generationWeek;
  const day = entry?.date ?? '';
  const time =
    source === 'storage' || source === 'lng'
      ? `Gas day ${formatDay(day)}`
      : source === 'generationWeek' && week
        ? `${shortDay(week[0].date)} – ${formatDay(week[6].date)}`
        : day
          ? formatDay(day)
          : '';
  const estimated =
    isEstimated(country, source === 'storage' ? 'storageFill' : 'lngFill') &&
    (source === 'storage' || source === 'lng');
  const coverage = source === 'electricity' ? loadCoverageNote(country, 'demand') : null;
  return (
    <section className="country-source" aria-label={sourceName(source)}>
      <h4>
        <span className="tree-dot" style={{ background: topicOf(source).colour }} aria-hidden="true" />{' '}
        {entry && !sourceOrder.includes(source) ? entry.name : sourceName(source)}{' '}
        <span className="time-label">{time}</span>
      </h4>
      {entry?.sample ? <p>Sample data</p> : null}
      {estimated ? <p>Estimated</p> : null}
      {coverage ? <p>{coverage}</p> : null}
      {source === 'generationWeek' ? <WeekBlock country={country} /> : null}
      {metrics.length ? (
        <ul className="country-metrics">
          {metrics.map((metric) => (
            <li key={metric.key} data-metric={metric.key}>
              <span>{metric.label}</span>{' '}
              <strong>{metric.value === null ? '—' : `${formatReading(metric.value)} ${metric.unit}`}</strong>
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}

export function CountryPreview({ country, snapshot, ask, detach, metricKey, pinned, sections }: Props) {
  const scroller = useRef<HTMLDivElement>(null);
  const readings = placeReadings(snapshot.supplementalReadings ?? [], { kind: 'country', id: country.code }).filter(
    (reading) => reading.value !== null,
  );
  const count = country.metrics.length + readings.length;
  const national = nationalDemand(snapshot, country, metricKey, utcToday());
  const sources = [
    ...new Set([
      ...country.metrics.map((metric) => metric.source),
      ...(country.generationWeek ? ['generationWeek'] : []),
    ]),
  ].sort((a, b) => (sourceOrder.indexOf(a) + 1 || 99) - (sourceOrder.indexOf(b) + 1 || 99) || a.localeCompare(b));
  const demand = demandText(snapshot, country.code);
  const estimatesShown = sources.includes('storage') || sources.includes('lng');
  const notes = reportingNotes(country, demand, estimatesShown);
  const day = snapshot.marketBoard?.day ?? captureDay(snapshot);

  // A focused reading outside the visible part is brought to 23 px below the top.
  useEffect(() => {
    const area = scroller.current;
    const target = metricKey
      ? [...(area?.querySelectorAll<HTMLElement>('[data-metric]') ?? [])].find(
          (element) => element.dataset.metric === metricKey,
        )
      : undefined;
    if (!area) return;
    if (!target) {
      area.scrollTop = 0;
      return;
    }
    const top = target.getBoundingClientRect().top - area.getBoundingClientRect().top;
    if (top < 0 || top > area.clientHeight - target.offsetHeight) area.scrollTop += top - 23;
  }, [metricKey, country.code]);

  return (
    <article className="country-preview board-preview" aria-label={country.name}>
      <header className="board-preview-header">
        {detach && !pinned ? (
          <button
            type="button"
            className="bar-icon"
            aria-label={`Pin ${country.name} in a new window`}
            title={`Pin ${country.name} in a new window`}
            onClick={detach}
          >
            <Pin size={13} aria-hidden="true" />
          </button>
        ) : null}
        <span className="country-code" title="Country code">
          {country.code}
        </span>
        <h3>{country.name}</h3>
        {ask ? (
          <button type="button" className="bar-button" title={`Start a chat about ${country.name}`} onClick={ask}>
            <MessageSquarePlus size={13} aria-hidden="true" /> Ask
          </button>
        ) : null}
      </header>
      {pinned ? <p className="board-preview-meta">Saved {formatTime(snapshot.capturedAt)}</p> : null}
      <div className="country-preview-body" ref={scroller}>
        <p className="board-preview-meta">
          {country.region} · {`${count} ${count === 1 ? 'reading' : 'readings'}`}
        </p>
        {national ? (
          <section aria-label="National electricity demand">
            <h4>
              National electricity demand <span className="time-label">UTC day {national.day}</span>
            </h4>
            {national.lines.map((line) => (
              <p key={line}>{line}</p>
            ))}
          </section>
        ) : null}
        {day && sections?.hourly ? sections.hourly({ kind: 'country', id: country.code }, day, country.name) : null}
        {day && sections?.history
          ? sections.history({
              scope: 'country',
              place: country.code,
              name: country.name,
              day,
              snapshot,
              boardFields: false,
              initialKey: metricKey ?? 'storageFill',
            })
          : null}
        {sources.map((source) => (
          <SourceSection key={source} snapshot={snapshot} country={country} source={source} />
        ))}
        {readings.length ? <SupplementalReadings readings={readings} /> : null}
        {!count && !country.generationWeek ? <p>This snapshot has no readings for {country.name}.</p> : null}
        {notes.length ? (
          <section aria-label="Reporting notes">
            <h4>Reporting notes</h4>
            <ul>
              {notes.map((note) => (
                <li key={note}>{note}</li>
              ))}
            </ul>
          </section>
        ) : null}
        {sources.length ? (
          <details>
            <summary> Sources</summary>
            {sources.map((key) => {
              const entry = snapshot.sources.find((candidate) => candidate.key === key);
              return entry ? (
                <div key={key}>
                  <SourceLinks source={entry.key} url={entry.url} />
                  <p>{entry.attribution}</p>
                </div>
              ) : null;
            })}
          </details>
        ) : null}
      </div>
    </article>
  );
}
