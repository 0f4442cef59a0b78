// Two board days side by side: the readings offered, the rows and cells of the table, the change and
// the gas-day rules for storage fill.
import type { BoardCell, MarketBoard } from '../energy/schema';
import { addDays, parseReportingDay } from '../energy/reporting-day';
import { formatDay } from '../lib/dates';
import { britishNumber } from '../lib/number-formats';
import { periodText } from './board-text';
import { firstBoardDay } from './board-days';

export type ReadingKey = 'price' | 'demand' | 'generation' | 'renewableShare' | 'gasFill' | 'flow' | 'spread';
type Reading = { key: ReadingKey; label: string; unit: string; place: 'zones' | 'countries' | 'borders' };

export const comparisonReadings: readonly Reading[] = [
  { key: 'price', label: 'Day-ahead price', unit: '€/MWh', place: 'zones' },
  { key: 'demand', label: 'Mean demand', unit: 'GW', place: 'zones' },
  { key: 'generation', label: 'Mean generation', unit: 'GW', place: 'zones' },
  { key: 'renewableShare', label: 'Renewable share of generation', unit: '%', place: 'zones' },
  { key: 'gasFill', label: 'Gas storage fill · % of working capacity', unit: '%', place: 'countries' },
  { key: 'flow', label: 'Net physical flow', unit: 'GW', place: 'borders' },
  { key: 'spread', label: 'Price spread', unit: '€/MWh', place: 'borders' },
];

export const noBoardText = 'No board is available for this day. See the request in Snapshots.';

export const readingOf = (key: ReadingKey): Reading => comparisonReadings.find((reading) => reading.key === key)!;

// The comparison day a person may compare: a real day from 2015-01-01 to today, not the open board's.
export function comparisonDay(text: string, boardDay: string, today: string): string | null {
  const day = parseReportingDay(text);
  return day && day >= firstBoardDay && day <= today && day !== boardDay ? day : null;
}

export const startingDay = (boardDay: string): string => addDays(boardDay, -1);

type Side = { cell: BoardCell; label: string } | null;
export type ComparisonRow = { id: string; label: string; left: Side; right: Side };

function cellsOf(board: MarketBoard, key: ReadingKey): Map<string, { cell: BoardCell; label: string }> {
  const { place } = readingOf(key);
  if (place === 'zones')
    return new Map(board.zones.map((zone) => [zone.code, { cell: zone[key as 'price'], label: zone.code }]));
  if (place === 'countries')
    return new Map(board.countries.map((country) => [country.code, { cell: country.gasFill, label: country.code }]));
  return new Map(
    board.borders.map((border) => [
      border.id,
      {
        cell: border[key as 'flow'],
        label: key === 'flow' ? `${border.from} → ${border.to}` : `${border.to} − ${border.from}`,
      },
    ]),
  );
}

// Rows: every place of either board, sorted by id; `left` is the comparison day, `right` the open board.
export function comparisonRows(open: MarketBoard, other: MarketBoard, key: ReadingKey): ComparisonRow[] {
  const right = cellsOf(open, key);
  const left = cellsOf(other, key);
  const ids = [...new Set([...left.keys(), ...right.keys()])].sort();
  return ids.map((id) => ({
    id,
    label: (right.get(id) ?? left.get(id))!.label,
    left: left.get(id) ?? null,
    right: right.get(id) ?? null,
  }));
}

const stateNames: Record<BoardCell['state'], string> = {
  observed: 'Reported',
  partial: 'Partial',
  missing: 'Missing',
  unsupported: 'Outside coverage',
  error: 'Source error',
};

// What a row's label opens for one side: "{day} · {source} · {period} · {state}", or "No record".
export function sideRecord(day: string, side: Side): string {
  if (!side) return 'No record';
  return [formatDay(day), side.cell.source, periodText(side.cell), stateNames[side.cell.state]].join(' · ');
}

const three = (value: number) => britishNumber(value, { maximumFractionDigits: 3, useGrouping: false });
const present = (cell: BoardCell | undefined): cell is BoardCell & { value: number } =>
  cell !== undefined && cell.value !== null && Number.isFinite(cell.value);

export function cellText(side: Side): string {
  if (!side) return 'Missing';
  const { cell } = side;
  if (cell.state === 'error') return 'Source error';
  if (!present(cell) || (cell.state !== 'observed' && cell.state !== 'partial')) return 'Missing';
  if (cell.hour !== undefined) return `${three(cell.value)} · ${String(cell.hour).padStart(2, '0')}:00 UTC hour`;
  return `${three(cell.value)}${cell.state === 'partial' ? ' · Partial' : ''}`;
}

const signed = (value: number) => `${value > 0 ? '+' : ''}${three(value)}`;
const observed = (side: Side) => side !== null && side.cell.state === 'observed' && present(side.cell);

// Right minus left when both sides are complete readings, else "—".
export function changeText(row: ComparisonRow): string {
  if (!observed(row.left) || !observed(row.right)) return '—';
  return signed(Number((row.right!.cell.value! - row.left!.cell.value!).toFixed(3)));
}

export function gasDayOf(cell: BoardCell): string | null {
  return /^(\d{4}-\d{2}-\d{2}) · gas day$/.exec(cell.period)?.[1] ?? null;
}

export function gasDayText(side: Side): string | null {
  if (!side || !present(side.cell)) return null;
  const day = gasDayOf(side.cell);
  return day ? `Gas day ${formatDay(day)}` : 'Gas day unknown';
}

// Storage fill of one gas day on both boards says more than a plain change.
export function gasChange(row: ComparisonRow): { sameDay: boolean; text: string } {
  const { left, right } = row;
  const leftDay = left && present(left.cell) ? gasDayOf(left.cell) : null;
  const rightDay = right && present(right.cell) ? gasDayOf(right.cell) : null;
  if (!leftDay || leftDay !== rightDay) return { sameDay: false, text: changeText(row) };
  const a = left!.cell;
  const b = right!.cell;
  if (!a.source || !b.source || a.source !== b.source) return { sameDay: true, text: 'Different or unknown sources' };
  if (a.state !== b.state) return { sameDay: true, text: 'Report status changed' };
  if (a.state !== 'observed') return { sameDay: true, text: 'Incomplete reports' };
  const change = Number((b.value! - a.value!).toFixed(3));
  return { sameDay: true, text: change === 0 ? 'Unchanged' : `Revised ${signed(change)} pp` };
}

export const changeUnit = (unit: string): string => (unit === '%' ? 'pp' : unit);
