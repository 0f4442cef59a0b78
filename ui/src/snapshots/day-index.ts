// The calendar's day index and the screen's filters over catalogue rows.
import type { SnapshotEntry } from '../energy/catalogue-rows';
import { formatDay } from '../energy/formats';
import { dayCoverage, markedDay, noteCoverage } from '../energy/day-coverage';
import { type Coverage, coverageNames, rowHasData, rowHasError, rowSearchText } from './rows';

export type DayState = {
  rows: SnapshotEntry[];
  sources: Map<string, Coverage>;
  coverage: Coverage;
  hasError: boolean;
};

export type DayIndex = Map<string, DayState>;

export type SnapshotFilter = 'all' | 'loaded' | 'missing' | 'partial' | 'errors' | 'archived';

export const filterLabels: Record<SnapshotFilter, string> = {
  all: 'All',
  loaded: 'Loaded',
  missing: 'Not loaded',
  partial: 'Partial',
  errors: 'Errors',
  archived: 'Archived',
};

function stateOf(index: DayIndex, day: string): DayState {
  let state = index.get(day);
  if (!state) {
    state = { rows: [], sources: new Map(), coverage: 'none', hasError: false };
    index.set(day, state);
  }
  return state;
}

function addRow(state: DayState, row: SnapshotEntry): void {
  if (state.rows[state.rows.length - 1] !== row) state.rows.push(row);
}

// Each UTC day with its rows, per-source coverage, day coverage and error flag. The live index leaves
// archived rows out; the archived index holds them alone.
export function buildDayIndex(rows: readonly SnapshotEntry[], archived = false): DayIndex {
  const index: DayIndex = new Map();
  for (const row of rows) {
    if (row.archived !== archived) continue;
    const day = row.requestedDate ?? row.boardDay;
    if (day) {
      const state = stateOf(index, day);
      addRow(state, row);
      if (rowHasError(row)) state.hasError = true;
    }
    for (const feed of row.feeds) {
      const marked = markedDay(row, feed);
      if (!marked) continue;
      const state = stateOf(index, marked.day);
      addRow(state, row);
      noteCoverage(state.sources, feed.key, marked.coverage);
    }
  }
  for (const state of index.values()) state.coverage = dayCoverage(state.sources);
  return index;
}

export type DayIndexes = { live: DayIndex; archived: DayIndex };

export function buildDayIndexes(rows: readonly SnapshotEntry[]): DayIndexes {
  return { live: buildDayIndex(rows), archived: buildDayIndex(rows, true) };
}

const emptyDay: DayState = { rows: [], sources: new Map(), coverage: 'none', hasError: false };

export type DayMark = Coverage | 'archived';

export const markNames: Record<DayMark, string> = { ...coverageNames, archived: 'Archived' };

// How a day looks under a filter: its state, whether it counts as archived, and its calendar mark.
export function dayView(indexes: DayIndexes, day: string, filter: SnapshotFilter) {
  const live = indexes.live.get(day);
  const archivedState = indexes.archived.get(day);
  const state = (filter === 'archived' ? archivedState : live) ?? emptyDay;
  const archived = Boolean(archivedState?.rows.length) && (filter === 'archived' || !live?.rows.length);
  const mark: DayMark = archived ? 'archived' : state.coverage;
  return { state, archived, mark };
}

export function dayLabel(day: string, mark: DayMark, hasError: boolean): string {
  return `${formatDay(day)} · ${markNames[mark]}${hasError ? ' · Source error' : ''}`;
}

export function normaliseQuery(query: string): string {
  return query.trim().toLowerCase();
}

export function rowPasses(row: SnapshotEntry, filter: SnapshotFilter, query: string): boolean {
  if ((filter === 'archived') !== row.archived) return false;
  const passes =
    filter === 'loaded'
      ? rowHasData(row)
      : filter === 'missing'
        ? !rowHasData(row)
        : filter === 'partial'
          ? row.coverage === 'partial'
          : filter === 'errors'
            ? rowHasError(row)
            : true;
  const text = normaliseQuery(query);
  return passes && (text === '' || rowSearchText(row).includes(text));
}

// Whether a calendar day is offered under a filter (and a search text).
export function dayAvailable(
  indexes: DayIndexes,
  day: string,
  filter: SnapshotFilter,
  today: string,
  query = '',
): boolean {
  if (day > today) return false;
  const { state, archived, mark } = dayView(indexes, day, filter);
  if (archived && filter !== 'all' && filter !== 'archived') return false;
  const passes =
    filter === 'loaded'
      ? state.coverage !== 'none'
      : filter === 'missing'
        ? state.coverage === 'none'
        : filter === 'partial'
          ? state.coverage === 'partial'
          : filter === 'errors'
            ? state.hasError
            : filter === 'archived'
              ? indexes.archived.has(day)
              : true;
  if (!passes) return false;
  const text = normaliseQuery(query);
  if (text === '') return true;
  if (day.includes(text) || dayLabel(day, mark, state.hasError).toLowerCase().includes(text)) return true;
  return state.rows.some((row) => rowPasses(row, filter, text));
}
