// The item preview of what the snapshots screen selects: one day, one capture, or several of either,
// with its sources, per-source refresh and archive, restore and delete sent to the snapshot controller.
import { useMemo, useState } from 'react';
import { desktopMode } from '../bridge/bridge';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { ListState, SnapshotAction } from '../energy/controller/snapshot-actions';
import { formatDay, formatTime } from '../energy/formats';
import type { SupplementalReading } from '../energy/schema';
import { sourceName, periodLabel } from '../energy/vocabulary';
import { errorText } from '../lib/errors';
import { useDeviceSettings } from '../device-settings/device-settings';
import { buildDayIndexes, type DayState } from './day-index';
import { additionalSources, daySourceStatus, feedsFor, otherReportedDays } from './day-sources';
import { latestCompleteElectricityDay } from './latest-day';
import { utcToday } from '../energy/reporting-day';
import {
  coverageNames,
  mainSources,
  rowDay,
  rowHasData,
  rowLabel,
  rowTimeText,
  rowUnreadableReason,
  unlistedText,
  unreadableText,
} from './rows';
import type { SelectFn, SnapshotSelection } from './selection';
import { SnapshotActions } from './SnapshotActions';
import { RefreshButton, SourceLine, WeekBlock } from './SourceLine';
import { refreshTarget, type SourceSwitches } from './source-refresh';
import { captureSources } from './source-status';
import { SupplementalReadings } from './SupplementalReadings';
import { UnreadablePreview } from './UnreadablePreview';

type Props = {
  selection: SnapshotSelection | null;
  entries: readonly SnapshotEntry[];
  listing: ListState;
  activeId: string | null;
  activeReadings: readonly SupplementalReading[];
  busy: boolean;
  canOpenDuringCapture: boolean;
  readOnly: boolean;
  error: string;
  progress: string;
  notice: string;
  onAction: (action: SnapshotAction) => Promise<boolean>;
  onSelect: SelectFn;
  today?: string;
};

function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

function Feedback({
  busy,
  progress,
  notice,
  error,
  readOnly,
}: Pick<Props, 'busy' | 'progress' | 'notice' | 'error' | 'readOnly'>) {
  return (
    <>
      {readOnly && <p>Use the desktop app to manage saved snapshots.</p>}
      {busy && <p role="status">{progress || 'Updating snapshots…'}</p>}
      {notice && <p role="status">{notice}</p>}
      {error && <p role="alert">{error}</p>}
    </>
  );
}

export function SnapshotPreview(props: Props) {
  const { selection, entries, activeId, busy, readOnly, onAction, onSelect } = props;
  const today = props.today ?? utcToday();
  const switches: SourceSwitches = useDeviceSettings().settings.enabledSources;
  const indexes = useMemo(() => buildDayIndexes(entries), [entries]);
  const [refreshing, setRefreshing] = useState(false);
  const locked = busy || readOnly || !desktopMode;

  async function refreshSource(source: string, date: string, id: string | undefined) {
    setRefreshing(true);
    try {
      await onAction(id ? { kind: 'refreshSource', date, source, id } : { kind: 'refreshSource', date, source });
    } finally {
      setRefreshing(false);
    }
  }

  if (!selection) return null;
  const feedback = <Feedback {...props} />;

  // Until the list arrives a chosen day or capture cannot be told from one never saved.
  if (props.listing !== 'listed' && (selection.kind === 'day' || selection.kind === 'snapshot'))
    return (
      <div className="snapshot-preview">
        {selection.kind === 'day' && <h2>{formatDay(selection.date)}</h2>}
        <p>{unlistedText(props.listing)}</p>
        {feedback}
      </div>
    );

  if (selection.kind === 'days' && selection.dates.length > 1) {
    return (
      <div className="snapshot-preview">
        <h2>{plural(selection.dates.length, 'day', 'days')} selected</h2>
        <button
          type="button"
          disabled={locked}
          onClick={() => void onAction({ kind: 'requestSelected', dates: selection.dates })}
        >
          Request selected days
        </button>
        {feedback}
        <ul className="related-snapshots">
          {selection.dates.map((date) => (
            <li key={date}>
              <button type="button" className="link" onClick={() => onSelect({ kind: 'day', date })}>
                {formatDay(date)}
              </button>
            </li>
          ))}
        </ul>
      </div>
    );
  }

  if (selection.kind === 'checked' && selection.ids.length > 1) {
    const rows = entries.filter((row) => selection.ids.includes(row.id));
    return (
      <div className="snapshot-preview">
        <h2>{plural(rows.length, 'snapshot', 'snapshots')} selected</h2>
        <button
          type="button"
          disabled={locked}
          onClick={() => void onAction({ kind: 'refreshSelected', ids: rows.map((row) => row.id) })}
        >
          Refresh selected
        </button>
        {!readOnly && (
          <SnapshotActions
            rows={rows}
            scope={{ kind: 'checked' }}
            activeId={activeId}
            disabled={locked}
            onAction={onAction}
          />
        )}
        {feedback}
        <RelatedList rows={rows} activeId={activeId} onSelect={onSelect} />
      </div>
    );
  }

  const id = selection.kind === 'snapshot' ? selection.id : selection.kind === 'checked' ? selection.ids[0] : null;
  if (id !== null) {
    const row = entries.find((entry) => entry.id === id);
    if (!row) return <p className="snapshot-preview">This snapshot is unavailable.</p>;
    const day = rowDay(row);
    const unreadable = rowUnreadableReason(row);
    if (unreadable !== null) {
      const afterDelete = () => (day ? onSelect({ kind: 'day', date: day }, true) : onSelect(null, true));
      return (
        <UnreadablePreview
          row={row}
          reason={unreadable}
          activeId={activeId}
          locked={locked}
          readOnly={readOnly}
          feedback={feedback}
          onAction={onAction}
          onDeleted={afterDelete}
        />
      );
    }
    const sameDay = day ? entries.filter((entry) => rowDay(entry) === day) : [row];
    return (
      <div className="snapshot-preview">
        <p className="snapshot-meta">
          {row.bundled ? 'Built-in example' : 'Saved snapshot'}
          {row.archived && <span className="flag"> Archived</span>}
          {row.id === activeId && <span className="flag"> In use</span>}
        </p>
        <h2>{rowLabel(row)}</h2>
        <dl>
          <dt>{row.bundled ? 'Captured' : 'Saved'}</dt>
          <dd>{formatTime(row.capturedAt)}</dd>
          {row.requestedDate ? (
            <>
              <dt>Requested day</dt>
              <dd>{formatDay(row.requestedDate)}</dd>
            </>
          ) : (
            <>
              <dt>Request</dt>
              <dd>Latest feeds</dd>
            </>
          )}
          {row.boardDay && row.boardDay !== row.requestedDate && (
            <>
              <dt>Board day</dt>
              <dd>{formatDay(row.boardDay)}</dd>
            </>
          )}
          <dt>{row.requestedDate ? 'Requested day coverage' : 'Coverage'}</dt>
          <dd>{coverageNames[row.coverage]}</dd>
        </dl>
        <div className="snapshot-action-row" role="group" aria-label="Snapshot actions">
          {rowHasData(row) && (
            <button
              type="button"
              disabled={(busy && !props.canOpenDuringCapture) || !desktopMode}
              onClick={() => void onAction({ kind: 'open', id: row.id })}
            >
              Open snapshot
            </button>
          )}
          <button
            type="button"
            disabled={locked}
            onClick={() => void onAction({ kind: 'refreshSelected', ids: [row.id] })}
          >
            Refresh snapshot
          </button>
        </div>
        {!readOnly && (
          <SnapshotActions
            rows={[row]}
            scope={{ kind: 'single' }}
            activeId={activeId}
            disabled={locked}
            onAction={onAction}
            onDone={(kind) =>
              day &&
              (kind === 'delete' || (kind === 'restore' && row.archived)) &&
              onSelect({ kind: 'day', date: day }, true)
            }
          />
        )}
        {day && (
          <p>
            {sameDay.length
              ? `${sameDay.length} ${sameDay.length === 1 ? 'saved revision for' : 'saved revisions for'} ${formatDay(day)}.`
              : ''}
          </p>
        )}
        {feedback}
        <h3>Sources</h3>
        <ul className="snapshot-sources">
          {captureSources(row, switches).map((feed) => (
            <SourceLine
              key={feed.key}
              feed={feed}
              day={day}
              today={today}
              switches={switches}
              disabled={locked || refreshing}
              onRefresh={(source, date) => void refreshSource(source, date, refreshTarget(date, row, []))}
              onShowDay={(shown) => onSelect({ kind: 'day', date: shown })}
            />
          ))}
        </ul>
        {row.id === activeId && props.activeReadings.length > 0 && (
          <SupplementalReadings readings={props.activeReadings} />
        )}
      </div>
    );
  }

  const date = selection.kind === 'day' ? selection.date : selection.kind === 'days' ? selection.dates[0] : undefined;
  if (!date) return null;
  const liveRows = indexes.live.get(date)?.rows ?? [];
  const archivedRows = indexes.archived.get(date)?.rows ?? [];
  const archived =
    (selection.kind === 'day' && selection.archived === true) || (liveRows.length === 0 && archivedRows.length > 0);
  const state: DayState = (archived ? indexes.archived : indexes.live).get(date) ?? {
    rows: [],
    sources: new Map(),
    coverage: 'none',
    hasError: false,
  };
  const dayRows = (archived ? archivedRows : liveRows).filter((row) => rowDay(row) === date);
  return (
    <DayPreview
      {...props}
      date={date}
      state={state}
      dayRows={dayRows}
      archived={archived}
      today={today}
      switches={switches}
      locked={locked}
      refreshing={refreshing}
      feedback={feedback}
      refreshSource={(source, target) => void refreshSource(source, date, refreshTarget(date, undefined, target))}
    />
  );
}

function RelatedList({
  rows,
  activeId,
  onSelect,
}: {
  rows: readonly SnapshotEntry[];
  activeId: string | null;
  onSelect: SelectFn;
}) {
  return (
    <ul className="related-snapshots">
      {rows.map((row) => (
        <li key={row.id}>
          <button
            type="button"
            className="link"
            aria-label="Show snapshot details"
            onClick={() => onSelect({ kind: 'snapshot', id: row.id })}
          >
            {rowLabel(row)}
          </button>{' '}
          {rowTimeText(row)}
          {row.archived && ' · Archived'}
          {row.id === activeId && ' · In use'}
        </li>
      ))}
    </ul>
  );
}

type DayProps = Props & {
  date: string;
  state: DayState;
  dayRows: SnapshotEntry[];
  archived: boolean;
  today: string;
  switches: SourceSwitches;
  locked: boolean;
  refreshing: boolean;
  feedback: React.ReactNode;
  refreshSource: (source: string, rows: readonly SnapshotEntry[]) => void;
};

function DayPreview(props: DayProps) {
  const { date, state, dayRows, archived, today, switches, locked, refreshing, onAction, onSelect, activeId } = props;
  const [checking, setChecking] = useState(false);
  const [checkError, setCheckError] = useState('');
  const lacksElectricity = ['electricity', 'generationWeek'].some((key) => state.sources.get(key) !== 'full');

  async function showLatestComplete() {
    setChecking(true);
    setCheckError('');
    try {
      onSelect({ kind: 'day', date: await latestCompleteElectricityDay() });
    } catch (error) {
      setCheckError(errorText(error));
    } finally {
      setChecking(false);
    }
  }

  function line(key: string) {
    const feeds = feedsFor(state.rows, key);
    const week = feeds.find((feed) => feed.week?.end === date)?.week;
    return (
      <li key={key} className="source-line">
        <span className="coverage-mark" data-mark={state.sources.get(key) ?? 'none'} />
        <span className="source-name">{sourceName(key)}</span>{' '}
        <span className="source-status">{daySourceStatus(key, state, feeds, date, today)}</span>{' '}
        <RefreshButton
          source={key}
          day={date}
          switches={switches}
          disabled={locked || refreshing}
          onRefresh={(source) => props.refreshSource(source, dayRows)}
        />
        {week && <WeekBlock week={week} onShowDay={(day) => onSelect({ kind: 'day', date: day })} />}
        {(key === 'electricity' || key === 'generationWeek') && feeds.some((feed) => feed.detail) && (
          <details>
            <summary>Source details</summary>
            {feeds.map((feed, index) => feed.detail && <p key={index}>{feed.detail}</p>)}
          </details>
        )}
        {otherReportedDays(feeds, date, key).map(({ day, coverage }) => (
          <p key={day}>
            {periodLabel(key)}{' '}
            <button
              type="button"
              className="link"
              aria-label={`Show ${formatDay(day)} in calendar`}
              onClick={() => onSelect({ kind: 'day', date: day })}
            >
              {formatDay(day)}
            </button>{' '}
            · {coverage}
          </p>
        ))}
      </li>
    );
  }

  return (
    <div className="snapshot-preview">
      <p className="snapshot-meta">
        Reporting day{archived && <span className="flag"> Archived</span>}
        {dayRows.some((row) => row.id === activeId) && <span className="flag"> In use</span>}
      </p>
      <h2>{formatDay(date)}</h2>
      <dl>
        <dt>Coverage</dt>
        <dd>{coverageNames[state.coverage]}</dd>
      </dl>
      <div className="snapshot-action-row" role="group" aria-label="Snapshot actions">
        <button type="button" disabled={locked} onClick={() => void onAction({ kind: 'request', date })}>
          {dayRows.length ? 'Refresh day' : 'Request data'}
        </button>
        {date === today && lacksElectricity && (
          <>
            <button type="button" disabled={checking} onClick={() => void showLatestComplete()}>
              {checking ? 'Checking published day…' : 'Show latest complete electricity day'}
            </button>
            {checkError && <span role="alert">{checkError}</span>}
          </>
        )}
      </div>
      {!props.readOnly && dayRows.length > 0 && (
        <SnapshotActions
          rows={dayRows}
          scope={{ kind: 'day', date }}
          activeId={activeId}
          disabled={locked}
          onAction={onAction}
          onDone={(kind) =>
            (kind === 'delete' || (kind === 'restore' && archived)) && onSelect({ kind: 'day', date }, true)
          }
        />
      )}
      <p>
        {dayRows.length
          ? `${dayRows.length} ${dayRows.length === 1 ? 'saved revision for' : 'saved revisions for'} ${formatDay(date)}.`
          : 'No snapshot was saved for this date.'}
      </p>
      {dayRows
        .filter((row) => rowUnreadableReason(row) !== null)
        .map((row) => (
          <p key={row.id} className="snapshot-unreadable">
            {rowTimeText(row)}: {unreadableText(row)}
          </p>
        ))}
      {props.feedback}
      <h3>Data for this day</h3>
      <ul className="snapshot-sources">{['marketBoard', ...mainSources].map(line)}</ul>
      <h3>Additional sources</h3>
      <ul className="snapshot-sources">{additionalSources(state, state.rows, switches).map(line)}</ul>
      <h3>Related snapshots</h3>
      <RelatedList rows={dayRows} activeId={activeId} onSelect={onSelect} />
    </div>
  );
}
