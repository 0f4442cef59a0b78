// The "Reading history" disclosure of a country, zone or border: a field, a period of 1 to 90 days, and
// the merged daily values as a trend and a table, with a five-year comparison for gas storage fill.
import { useState } from 'react';
import { addDays, parseReportingDay, utcToday } from '../energy/reporting-day';
import { errorMessage } from '../lib/errors';
import { useDeviceSettings } from '../device-settings/device-settings';
import { formatDay } from '../lib/dates';
import { ReportingDateField } from '../snapshots/ReportingDateField';
import { earliestDay, type HistoryField, type Scope } from './history-fields';
import type { HistorySlice } from './history-slice';
import { seasonalCell, trendCaption } from './history-texts';
import { upTo } from './numbers';
import { loadHistory, loadSeasonalComparison, type HistoryResult, type SeasonalResult } from './load-history';
import { TrendChart } from './TrendChart';
import './readings.css';

export type ReadingHistoryProps = {
  scope: Scope;
  place: string;
  name: string;
  fields: readonly HistoryField[];
  day: string;
  current: HistorySlice | null;
  initialKey?: string;
};

const presets = [7, 30, 90] as const;
const typedDayMessage = 'Enter each date as YYYY-MM-DD or DDMMYYYY.';

const later = (a: string, b: string) => (a > b ? a : b);

function startOf(through: string, days: number, field: HistoryField): string {
  return later(addDays(through, -(days - 1)), earliestDay(field));
}

export function ReadingHistory({ scope, place, name, fields, day, current, initialKey }: ReadingHistoryProps) {
  const today = utcToday();
  const historyDays = useDeviceSettings().settings.historyDays;
  const [key, setKey] = useState(() => fields.find((field) => field.key === initialKey)?.key ?? fields[0]?.key);
  const field = fields.find((entry) => entry.key === key) ?? fields[0];
  const reference = day > today ? today : day;
  const [through, setThrough] = useState(reference);
  const [from, setFrom] = useState(() => (field ? startOf(reference, historyDays, field) : reference));
  const [loading, setLoading] = useState(false);
  const [result, setResult] = useState<HistoryResult | null>(null);
  const [error, setError] = useState('');
  const [comparison, setComparison] = useState<SeasonalResult | null>(null);
  const [comparing, setComparing] = useState(false);
  if (!field) return null;

  const earliest = earliestDay(field);
  const fromDay = parseReportingDay(from);
  const throughDay = parseReportingDay(through);
  const typedProblem = fromDay === null || throughDay === null ? typedDayMessage : '';

  const clear = () => {
    setResult(null);
    setError('');
    setComparison(null);
  };
  const chooseField = (next: string) => {
    const chosen = fields.find((entry) => entry.key === next)!;
    setKey(next);
    if (fromDay && fromDay < earliestDay(chosen)) setFrom(earliestDay(chosen));
    clear();
  };
  const preset = (days: number) => {
    const end = throughDay && throughDay <= today && throughDay >= earliest ? throughDay : reference;
    setThrough(end);
    setFrom(startOf(end, days, field));
    clear();
  };
  const request = { field, place, scope, current };
  const run = async () => {
    if (!fromDay || !throughDay) return;
    clear();
    setLoading(true);
    try {
      setResult(await loadHistory({ ...request, from: fromDay, to: throughDay }));
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setLoading(false);
    }
  };
  const compare = async () => {
    if (!fromDay || !throughDay) return;
    setComparing(true);
    try {
      setComparison(await loadSeasonalComparison({ ...request, from: fromDay, to: throughDay }));
    } catch (failure) {
      setComparison({ warnings: [errorMessage(failure)], points: [] });
    } finally {
      setComparing(false);
    }
  };

  const points = result?.points ?? [];
  const seasonal = comparison && comparison.points.length === points.length ? comparison.points : null;
  const withValues = points.filter((point) => point.value !== null).length;
  const storageFill = scope === 'country' && field.key === 'storageFill';

  return (
    <details className="reading-history" open={initialKey !== undefined || undefined}>
      <summary>Reading history {name}</summary>
      <div className="history-controls">
        <select
          aria-label={`Reading for ${name}`}
          value={field.key}
          onChange={(event) => chooseField(event.target.value)}
        >
          {fields.map((entry) => (
            <option key={entry.key} value={entry.key}>
              {entry.label}
            </option>
          ))}
        </select>
        <span className="history-field" aria-hidden="true">
          From
        </span>
        <ReportingDateField
          label="From"
          value={from}
          min={earliest}
          max={throughDay ?? today}
          change={(text) => (setFrom(text), clear())}
        />
        <span className="history-field" aria-hidden="true">
          Through
        </span>
        <ReportingDateField
          label="Through"
          value={through}
          min={fromDay ?? earliest}
          max={today}
          change={(text) => (setThrough(text), clear())}
        />
        <span role="group" aria-label="History period">
          {presets.map((days) => (
            <button key={days} type="button" className="bar-button" onClick={() => preset(days)}>
              {days} days
            </button>
          ))}
        </span>
        <button
          type="button"
          className="bar-button"
          disabled={loading || typedProblem !== ''}
          onClick={() => void run()}
        >
          {loading ? 'Loading history…' : 'Request history'}
        </button>
      </div>
      {typedProblem ? <p className="history-error">{typedProblem}</p> : null}
      {loading && fromDay && throughDay ? (
        <p className="history-note">
          Loading {formatDay(fromDay)} – {formatDay(throughDay)}.
        </p>
      ) : null}
      {error ? (
        <p className="history-error" role="alert">
          {error}
        </p>
      ) : null}
      {result ? (
        <div className="history-result">
          <p>
            {withValues} of {points.length} days have readings.
          </p>
          {[...result.warnings, ...(comparison?.warnings ?? [])].map((warning) => (
            <p key={warning} className="history-note" role="status">
              {warning}
            </p>
          ))}
          {storageFill ? (
            <p>
              <button type="button" className="bar-button" disabled={comparing} onClick={() => void compare()}>
                {comparing ? 'Comparing…' : comparison ? 'Refresh five-year comparison' : 'Compare five prior years'}
              </button>
              {comparing ? <span className="history-note"> Loading earlier gas days…</span> : null}
            </p>
          ) : null}
          {seasonal ? (
            <p className="history-note">
              Five prior years · confirmed readings only. Each range uses the same gas day in each year.
              {seasonal.some((entry) => entry.eligible < 5) ? ' 29 February uses leap years only.' : ''}
            </p>
          ) : null}
          <TrendChart
            key={`${points[0]?.date}:${points.length}`}
            points={points}
            comparison={seasonal}
            unit={field.unit}
            caption={trendCaption(field.key, field.unit)}
          />
          <table className="history-table" aria-label="Daily values">
            <caption>Daily values</caption>
            <thead>
              <tr>
                <th scope="col">{field.basis}</th>
                <th scope="col">{field.unit}</th>
                <th scope="col">Report</th>
                {seasonal ? <th scope="col">Prior range / mean (%)</th> : null}
              </tr>
            </thead>
            <tbody>
              {points
                .map((point, index) => ({ point, index }))
                .reverse()
                .map(({ point, index }) => (
                  <tr key={point.date}>
                    <th scope="row">{formatDay(point.date)}</th>
                    <td>{point.value === null ? '—' : upTo(point.value, 4)}</td>
                    <td>
                      {point.status}
                      <small className="history-source">{point.source}</small>
                    </td>
                    {seasonal ? (
                      <td>
                        {seasonalCell(seasonal[index])}
                        <small className="history-source">
                          {seasonal[index].count}/{seasonal[index].eligible} matching years
                        </small>
                      </td>
                    ) : null}
                  </tr>
                ))}
            </tbody>
          </table>
        </div>
      ) : null}
    </details>
  );
}
