// Finding a cited reading in the capture it came from: a supplemental reading, a day of the generation
// week, a country metric of that day, or a market-board cell.
import { loadCoverageNote } from '../energy/formats';
import type { EnergySnapshot } from '../energy/schema';
import { sourceName } from '../energy/vocabulary';
import { citedField, type Citation } from './citations';
import { countryFields } from './history-fields';
import { rowCell } from './history-slice';

export type CitedReading = {
  label: string;
  value: number | null;
  unit: string;
  source: string;
  sourceKey: string;
  period: string;
  note: string;
  url?: string;
};

const joined = (parts: (string | null | undefined)[]) =>
  parts.filter((part): part is string => Boolean(part)).join(' ');

function supplemental(snapshot: EnergySnapshot, entry: Citation): CitedReading | null {
  const reading = snapshot.supplementalReadings?.find(
    (candidate) =>
      candidate.place === entry.place &&
      candidate.metric === entry.metric &&
      candidate.source === entry.source &&
      candidate.day === entry.day,
  );
  if (!reading) return null;
  return {
    label: reading.label,
    value: reading.value,
    unit: reading.unit,
    source: sourceName(reading.source),
    sourceKey: reading.source,
    period: `${reading.day} · ${reading.basis}`,
    note: joined([`${reading.present} of ${reading.expected} intervals reported.`, ...reading.revisions, reading.note]),
    url: reading.url,
  };
}

function generationDay(snapshot: EnergySnapshot, entry: Citation): CitedReading | null {
  if (entry.source !== 'generationWeek' || entry.metric !== 'dailyGeneration') return null;
  const day = snapshot.countries
    .find((country) => country.code === entry.place)
    ?.generationWeek?.find((candidate) => candidate.date === entry.day);
  if (!day) return null;
  return {
    label: 'Daily reported generation',
    value: day.gwh,
    unit: 'GWh',
    source: sourceName('generationWeek'),
    sourceKey: 'generationWeek',
    period: `${day.date} · UTC day`,
    note: `${day.coverage} · ${day.completeZones}/${day.expectedZones} zones`,
    url: day.sourceUrl,
  };
}

function countryMetric(snapshot: EnergySnapshot, entry: Citation): CitedReading | null {
  const country = snapshot.countries.find((candidate) => candidate.code === entry.place);
  const metric = country?.metrics.find(
    (candidate) => candidate.key === entry.metric && candidate.source === entry.source,
  );
  const source = snapshot.sources.find((candidate) => candidate.key === entry.source);
  if (!country || !metric || !source || source.date.slice(0, 10) !== entry.day) return null;
  const basis = countryFields.find((field) => field.key === entry.metric)?.basis ?? 'Reporting day';
  const feed = snapshot.feedResults?.find((result) => result.key === entry.source);
  const prefix = entry.source === 'storage' ? 'Gas storage' : entry.source === 'lng' ? 'LNG' : null;
  return {
    label: metric.label,
    value: metric.value,
    unit: metric.unit,
    source: source.name,
    sourceKey: source.key,
    period: `${source.date.slice(0, 10)} · ${basis}`,
    note: joined([
      source.sample ? 'Sample data.' : null,
      loadCoverageNote(country, metric.key),
      feed?.detail,
      ...(prefix ? country.notes.filter((note) => note.startsWith(prefix)) : []),
    ]),
    url: source.url,
  };
}

function boardCell(snapshot: EnergySnapshot, entry: Citation): CitedReading | null {
  const board = snapshot.marketBoard;
  if (entry.source !== 'marketBoard' || !board) return null;
  const row =
    board.zones.find((zone) => zone.code === entry.place) ??
    board.borders.find((border) => border.id === entry.place) ??
    board.countries.find((country) => country.code === entry.place);
  const cell = row ? rowCell(row, entry.metric) : undefined;
  const field = citedField(entry);
  if (!cell || !field || !cell.period.startsWith(entry.day)) return null;
  return {
    label: field.label,
    value: cell.value,
    unit: field.unit,
    source: cell.source,
    sourceKey: 'marketBoard',
    period: cell.period,
    note: cell.note ? `${cell.state} · ${cell.note}` : cell.state,
  };
}

export function findCitedReading(snapshot: EnergySnapshot, entry: Citation): CitedReading | null {
  return (
    supplemental(snapshot, entry) ??
    generationDay(snapshot, entry) ??
    countryMetric(snapshot, entry) ??
    boardCell(snapshot, entry)
  );
}
