// The readings one capture holds for a place and a field: from its market-board row, its generation
// week, its metrics, or the bare fact that a feed reported nothing.
import { sourceName } from '../energy/vocabulary';
import type { Country } from '../energy/schema';
import type { HistoryField, Scope } from './history-fields';
import { rowCell, rowId, type HistoryPoint, type HistorySlice, type PointStatus } from './history-slice';

const cellStatus: Record<string, PointStatus> = {
  observed: 'Reported',
  partial: 'Partial',
  error: 'Source error',
  missing: 'Missing',
  unsupported: 'Outside coverage',
};

const weekStatus: Record<string, PointStatus> = {
  complete: 'Reported',
  partial: 'Partial',
  missing: 'Missing',
  'shared-area': 'Outside coverage',
  'outside-coverage': 'Outside coverage',
  unavailable: 'Source error',
};

const storageKeys = new Set([
  'storageFill',
  'storageVolume',
  'storageCapacity',
  'injection',
  'withdrawal',
  'netWithdrawal',
]);
const lngKeys = new Set(['lngFill', 'lngInventory', 'lngSendOut']);

// A partial gas or LNG reading the country's notes call estimated for that date.
function estimated(country: Country | null | undefined, field: HistoryField, date: string): boolean {
  const prefix = storageKeys.has(field.key) ? 'Gas storage' : lngKeys.has(field.key) ? 'LNG' : null;
  if (!prefix || !country) return false;
  return country.notes.some((note) => note.startsWith(prefix) && note.includes(date) && note.includes('estimated'));
}

const leadingDay = (text: string) => (/^\d{4}-\d{2}-\d{2}/.test(text) ? text.slice(0, 10) : null);

function boardPoints(slice: HistorySlice, field: HistoryField, place: string): HistoryPoint[] {
  const row = slice.boardRow;
  if (!field.board || !row || rowId(row) !== place) return [];
  const cell = rowCell(row, field.board);
  const date = cell ? leadingDay(cell.period) : null;
  if (!cell || !date) return [];
  let status = cellStatus[cell.state] ?? 'Missing';
  if (status === 'Partial' && estimated(slice.country, field, date)) status = 'Estimated';
  return [{ date, value: cell.value, source: cell.source, status }];
}

function countryPoints(slice: HistorySlice, field: HistoryField, place: string): HistoryPoint[] {
  const country = slice.country;
  if (!field.feed || !country || country.code !== place) return [];
  const source = slice.sources.find((entry) => entry.key === field.feed);
  const feed = slice.feedResults?.find((result) => result.key === field.feed);
  if (field.key === 'dailyGeneration') {
    if (!country.generationWeek || source?.sample) return [];
    return country.generationWeek.map((day) => ({
      date: day.date,
      value: day.coverage === 'complete' ? day.gwh : null,
      source: source?.name ?? 'ENTSO-E · daily generation',
      status: weekStatus[day.coverage],
    }));
  }
  const date = source ? leadingDay(source.date) : null;
  const metric = country.metrics.find(
    (entry) => entry.key === field.key && entry.source === field.feed && entry.unit === field.unit,
  );
  if (metric && source && date) {
    const partial = feed?.status === 'partial' && feed.outcome !== 'otherDay';
    const status: PointStatus = estimated(country, field, date) ? 'Estimated' : partial ? 'Partial' : 'Reported';
    return [{ date, value: metric.value, source: source.name, status }];
  }
  if (metric) return [];
  if (feed?.status === 'unavailable' && slice.requestedDay) {
    return [
      { date: slice.requestedDay, value: null, source: source?.name ?? sourceName(field.feed), status: 'Source error' },
    ];
  }
  if (source && date && !source.sample) {
    return [{ date, value: null, source: source.name, status: feed?.status === 'partial' ? 'Partial' : 'Missing' }];
  }
  return [];
}

export function slicePoints(slice: HistorySlice, field: HistoryField, scope: Scope, place: string): HistoryPoint[] {
  return [...boardPoints(slice, field, place), ...(scope === 'country' ? countryPoints(slice, field, place) : [])];
}
