// One capture's view of a place for the reading history: its country record, sources, feed results,
// requested day and the place's market-board row. Saved captures arrive as slices from the back end;
// the open capture makes its own.
import { z } from 'zod';
import { energySnapshot, type BoardCell, type Country, type EnergySnapshot, type FeedResult } from '../energy/schema';
import type { Scope } from './history-fields';

const shape = energySnapshot.shape;
const cell = shape.marketBoard.unwrap().unwrap().shape.zones.element.shape.price;
// The back end keeps a row's code (zones, countries) or id (borders) and its cells of the period.
const boardRow = z.object({ code: z.string().optional(), id: z.string().optional() }).catchall(cell);

const country = shape.countries.element;
// A saved slice keeps only the generation days of the period.
const slicedCountry = country.extend({
  generationWeek: z.array(country.shape.generationWeek.unwrap().element).optional(),
});

const slice = z.object({
  capturedAt: z.string(),
  country: slicedCountry.nullish(),
  sources: shape.sources,
  requestedDay: shape.requestedDay,
  feedResults: z.array(shape.feedResults.unwrap().element).nullish(),
  boardRow: boardRow.nullish(),
});

export const savedHistoryReply = z.object({ slices: z.array(slice), skipped: z.number().int().min(0) });

export type HistorySlice = {
  capturedAt: string;
  country?: Country | null;
  sources: EnergySnapshot['sources'];
  requestedDay?: string | null;
  feedResults?: FeedResult[] | null;
  boardRow?: BoardRow | null;
};

export type BoardRow = { code?: string; id?: string; [key: string]: unknown };

export const statuses = [
  'Reported',
  'Estimated',
  'Partial',
  'Missing',
  'Source error',
  'Outside coverage',
  'Outside returned range',
  'No saved reading',
] as const;
export type PointStatus = (typeof statuses)[number];

export type HistoryPoint = { date: string; value: number | null; source: string; status: PointStatus };

// The board cell of a row by its key, when the row has it.
export function rowCell(row: BoardRow, key: string): BoardCell | undefined {
  const found = row[key];
  return typeof found === 'object' && found !== null && 'state' in found ? (found as BoardCell) : undefined;
}

// A border row's id, else a zone's or country's code.
export function rowId(row: BoardRow): string | undefined {
  return typeof row.id === 'string' ? row.id : row.code;
}

// The open capture's slice of a place.
export function captureSlice(snapshot: EnergySnapshot, scope: Scope, place: string): HistorySlice {
  const board = snapshot.marketBoard;
  const row =
    scope === 'zone'
      ? board?.zones.find((zone) => zone.code === place)
      : scope === 'border'
        ? board?.borders.find((border) => border.id === place)
        : board?.countries.find((country) => country.code === place);
  return {
    capturedAt: snapshot.capturedAt,
    country: scope === 'country' ? (snapshot.countries.find((country) => country.code === place) ?? null) : null,
    sources: snapshot.sources,
    requestedDay: snapshot.requestedDay ?? null,
    feedResults: snapshot.feedResults ?? [],
    boardRow: row ?? null,
  };
}
