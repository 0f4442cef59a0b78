// The "Market Data" screen over saved captures: a month calendar marked by coverage, a filter, and the
// stored captures (or the days without data) with single and bulk actions sent to the snapshot controller.
import { useEffect, useEffectEvent, useMemo, useRef, useState, type FormEvent } from 'react';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { ListState, SnapshotAction } from '../energy/controller/snapshot-actions';
import { addMonths, monthDays, monthOf, monthTitle } from './calendar-month';
import { CalendarGrid } from './CalendarGrid';
import { buildDayIndexes, dayAvailable, dayView, filterLabels, rowPasses, type SnapshotFilter } from './day-index';
import { CalendarKey, markedDays } from './DayMarks';
import { checkJumpDay, utcToday } from '../energy/reporting-day';
import { checkFirst } from '../energy/unreadable-captures';
import { rowDay, unlistedText } from './rows';
import type { SelectFn, SnapshotSelection } from './selection';
import { SnapshotActions } from './SnapshotActions';
import './snapshots.css';
import { MissingDays, StoredRows } from './SnapshotLists';

type Props = {
  entries: readonly SnapshotEntry[];
  // Until the list has arrived the screen neither counts nor marks anything.
  listing: ListState;
  activeId: string | null;
  selection: SnapshotSelection | null;
  onSelect: SelectFn;
  initialDate?: string;
  query: string;
  onBulkAction?: (action: SnapshotAction) => Promise<boolean>;
  busy: boolean;
  error: string;
  progress: string;
  notice: string;
  // Today as a UTC day; the clock unless a test fixes it.
  today?: string;
};

function listHeading(filter: SnapshotFilter): string {
  if (filter === 'missing') return 'Dates without data';
  if (filter === 'archived') return 'Archived snapshots';
  if (filter === 'errors') return 'Snapshots with errors';
  return 'Stored snapshots';
}

function emptyText(filter: SnapshotFilter, query: string): string {
  if (query.trim()) return 'No matches.';
  if (filter === 'missing') return 'Every available date this month has data.';
  if (filter === 'errors') return 'No source errors.';
  if (filter === 'archived') return 'No archived snapshots.';
  return 'No snapshots match this filter.';
}

export function SnapshotsScreen(props: Props) {
  const { entries, listing, activeId, selection, onSelect, query, onBulkAction, busy, error, progress, notice } = props;
  const today = props.today ?? utcToday();
  const [filter, setFilter] = useState<SnapshotFilter>('all');
  const [cursor, setCursor] = useState(() =>
    props.initialDate && props.initialDate <= today ? props.initialDate : today,
  );
  const [jump, setJump] = useState('');
  const [jumpMessage, setJumpMessage] = useState('');
  const status = useRef<HTMLParagraphElement>(null);
  const month = monthOf(cursor);

  const indexes = useMemo(() => buildDayIndexes(entries), [entries]);
  const available = (day: string) => dayAvailable(indexes, day, filter, today, query);
  const rows = useMemo(() => entries.filter((row) => rowPasses(row, filter, query)), [entries, filter, query]);
  const missingDays = useMemo(() => {
    if (filter !== 'missing' || listing !== 'listed') return [];
    return monthDays(month).filter((day) => day <= today && dayAvailable(indexes, day, 'missing', today, query));
  }, [filter, month, indexes, today, query, listing]);

  // The captures of the month on the calendar are checked for readability before older ones.
  useEffect(() => {
    checkFirst(
      monthDays(month).flatMap((day) =>
        [indexes.live, indexes.archived].flatMap((index) => (index.get(day)?.rows ?? []).map((row) => row.id)),
      ),
    );
  }, [month, indexes]);

  const shown = (candidate: SnapshotSelection): boolean => {
    if (candidate.kind === 'day') return dayAvailable(indexes, candidate.date, filter, today, query);
    if (candidate.kind === 'days') return candidate.dates.every((day) => missingDays.includes(day));
    const ids = candidate.kind === 'snapshot' ? [candidate.id] : candidate.ids;
    return ids.every((id) => rows.some((row) => row.id === id));
  };

  // A selected day or capture brings the calendar (and, when needed, the filter) to it. Only a new
  // selection moves the calendar.
  const showSelection = useEffectEvent((selection: SnapshotSelection) => {
    if (selection.kind === 'day') {
      setCursor(selection.date);
      const archivedDay = dayView(indexes, selection.date, 'all').archived || selection.archived === true;
      if (archivedDay && filter !== 'all' && filter !== 'archived') setFilter('archived');
      else if (!archivedDay && filter === 'archived') setFilter('all');
      else if (!dayAvailable(indexes, selection.date, filter, today)) setFilter('all');
    } else if (selection.kind === 'snapshot') {
      const row = entries.find((entry) => entry.id === selection.id);
      const day = row ? rowDay(row) : null;
      if (day) setCursor(day);
      if (row && !rowPasses(row, filter, '')) setFilter(row.archived ? 'archived' : 'all');
    } else if (selection.kind === 'checked') {
      const chosen = entries.filter((entry) => selection.ids.includes(entry.id));
      if (chosen.length && chosen.every((entry) => entry.archived)) setFilter('archived');
      else if (
        filter === 'archived' &&
        chosen.some((entry) => !entry.archived) &&
        !chosen.some((entry) => entry.archived)
      )
        setFilter('all');
    }
  });
  useEffect(() => {
    if (selection) showSelection(selection);
  }, [selection]);

  // Under "missing", selected days that are no longer listed drop out.
  useEffect(() => {
    if (filter !== 'missing' || selection?.kind !== 'days' || busy) return;
    const kept = selection.dates.filter((day) => missingDays.includes(day));
    if (kept.length === selection.dates.length) return;
    if (kept.length) onSelect({ kind: 'days', dates: kept }, true);
    else {
      onSelect(null, true);
      status.current?.focus();
    }
  }, [filter, selection, missingDays, busy, onSelect]);

  // A new filter, or a new non-empty search, drops a selection it no longer shows.
  // The selection itself is judged when it changes, by the follow-up above.
  const lastFilter = useRef(filter);
  const lastQuery = useRef(query);
  const dropHidden = useEffectEvent(() => {
    if (selection && !shown(selection)) onSelect(null);
  });
  useEffect(() => {
    const filterChanged = lastFilter.current !== filter;
    const queryChanged = lastQuery.current !== query && query.trim() !== '';
    lastFilter.current = filter;
    lastQuery.current = query;
    if (filterChanged || queryChanged) dropHidden();
  }, [filter, query]);

  function showMonth(day: string) {
    const target = day > today ? today : day;
    setCursor(target);
    if (selection?.kind === 'day' && monthOf(selection.date) !== monthOf(target)) onSelect(null);
    if (selection?.kind === 'days' && selection.dates.some((date) => monthOf(date) !== monthOf(target))) onSelect(null);
  }

  function onJump(event: FormEvent) {
    event.preventDefault();
    const outcome = checkJumpDay(jump, today);
    if ('message' in outcome) {
      setJumpMessage(outcome.message);
      return;
    }
    setJumpMessage('');
    setFilter('all');
    setCursor(outcome.day);
    onSelect({ kind: 'day', date: outcome.day });
  }

  async function bulk(action: SnapshotAction): Promise<boolean> {
    if (!onBulkAction) return false;
    const done = await onBulkAction(action);
    if (done) status.current?.focus();
    return done;
  }

  const checkedIds = selection?.kind === 'checked' ? selection.ids : [];
  const checkedDays = selection?.kind === 'days' ? selection.dates : [];
  const checkedRows = rows.filter((row) => checkedIds.includes(row.id));
  // The built-in example is listed but was never stored, so the count leaves it out.
  const count = filter === 'missing' ? missingDays.length : rows.filter((row) => !row.bundled).length;

  function toggleRow(id: string) {
    const ids = checkedIds.includes(id) ? checkedIds.filter((other) => other !== id) : [...checkedIds, id];
    onSelect(ids.length ? { kind: 'checked', ids } : null);
  }

  function toggleDay(day: string) {
    const dates = checkedDays.includes(day) ? checkedDays.filter((other) => other !== day) : [...checkedDays, day];
    onSelect(dates.length ? { kind: 'days', dates } : null);
  }

  return (
    <div className="snapshots-screen">
      <h2 className="drag-region" data-panel-drag-region>
        Snapshots
      </h2>
      <section className="snapshot-calendar" aria-label="Snapshot calendar">
        <div className="snapshot-month-bar">
          <h3>{monthTitle(month)}</h3>
          <form onSubmit={onJump} aria-label="Go to date">
            <input
              type="text"
              aria-label="Go to date"
              placeholder="YYYY-MM-DD"
              value={jump}
              aria-invalid={jumpMessage !== ''}
              onChange={(event) => setJump(event.target.value)}
            />
            <button type="submit">Go to date</button>
            {jumpMessage && <span role="alert">{jumpMessage}</span>}
          </form>
          <button type="button" onClick={() => showMonth(addMonths(cursor, -1))}>
            Previous month
          </button>
          <button type="button" onClick={() => showMonth(today)}>
            Today
          </button>
          <button type="button" disabled={month >= monthOf(today)} onClick={() => showMonth(addMonths(cursor, 1))}>
            Next month
          </button>
        </div>
        <div className="snapshot-filter-bar">
          <label>
            Show{' '}
            <select
              aria-label="Snapshot filter"
              value={filter}
              onChange={(event) => setFilter(event.target.value as SnapshotFilter)}
            >
              {(Object.keys(filterLabels) as SnapshotFilter[]).map((key) => (
                <option key={key} value={key}>
                  {filterLabels[key]}
                </option>
              ))}
            </select>
          </label>
          <CalendarKey />
        </div>
        <CalendarGrid
          month={month}
          cursor={cursor}
          available={available}
          {...markedDays(indexes, filter, listing)}
          selected={(day) => (selection?.kind === 'day' && selection.date === day) || checkedDays.includes(day)}
          onCursor={(day) => setCursor(day)}
          onPick={(day) => {
            setCursor(day);
            onSelect({ kind: 'day', date: day, archived: dayView(indexes, day, filter).archived || undefined });
          }}
        />
      </section>
      <section className="snapshot-list" aria-label={listHeading(filter)}>
        <h3>
          {listHeading(filter)} {listing === 'listed' && <span className="count">{count}</span>}
        </h3>
        <p className="subheading">{filter === 'missing' ? monthTitle(month) : 'All months · Newest first'}</p>
        <p className="status-line" role="status" tabIndex={-1} ref={status}>
          {progress || notice}
        </p>
        {error && <p role="alert">{error}</p>}
        {listing !== 'listed' ? (
          <p className="empty">{unlistedText(listing)}</p>
        ) : filter === 'missing' ? (
          <MissingDays
            days={missingDays}
            checked={checkedDays}
            indexes={indexes}
            bulk={onBulkAction ? bulk : undefined}
            busy={busy}
            toggle={toggleDay}
            select={onSelect}
            query={query}
          />
        ) : (
          <>
            {onBulkAction && (
              <div className="snapshot-bulk">
                <label>
                  <input
                    type="checkbox"
                    aria-label="Select all listed snapshots"
                    checked={rows.length > 0 && checkedRows.length === rows.length}
                    ref={(box) => {
                      if (box) box.indeterminate = checkedRows.length > 0 && checkedRows.length < rows.length;
                    }}
                    onChange={() =>
                      onSelect(
                        checkedRows.length === rows.length ? null : { kind: 'checked', ids: rows.map((row) => row.id) },
                      )
                    }
                  />
                </label>
                <span>{checkedRows.length} selected</span>
                <button
                  type="button"
                  disabled={busy || checkedRows.length === 0}
                  onClick={() => void bulk({ kind: 'refreshSelected', ids: checkedRows.map((row) => row.id) })}
                >
                  Refresh selected
                </button>
                {checkedRows.length > 0 && (
                  <SnapshotActions
                    rows={checkedRows}
                    scope={{ kind: 'checked' }}
                    activeId={activeId}
                    disabled={busy}
                    onAction={bulk}
                  />
                )}
              </div>
            )}
            {rows.length === 0 ? (
              <p className="empty">{emptyText(filter, query)}</p>
            ) : (
              <StoredRows
                rows={rows}
                activeId={activeId}
                checked={checkedIds}
                selection={selection}
                bulk={Boolean(onBulkAction)}
                toggle={toggleRow}
                select={onSelect}
              />
            )}
          </>
        )}
      </section>
    </div>
  );
}
