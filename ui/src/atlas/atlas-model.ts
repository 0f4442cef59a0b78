// What the atlas shows of each country for a layer: its value, marks, title, bin and place, in
// geographic or ranked order, and the texts of its footer.
import type { Country, EnergySnapshot } from '../energy/schema';
import { formatDay, loadCoverageNote } from '../energy/formats';
import { sourceName } from '../energy/vocabulary';
import { atlasMetric, boardZonesOf, demandText, nationalCoverageNotes, type AtlasMetric } from './demand';
import { gridPositions } from './grid';
import { layerOf } from '../canvas/layers';
import { binOf, scaleOf, type AtlasScale } from './atlas-scale';
import { britishNumber } from '../lib/number-formats';

export type AtlasTile = {
  country: Country;
  metric: AtlasMetric | null;
  // The compact value, "—" without one, or a shared zone's code for demand.
  text: string;
  mark: '' | '*' | '≈';
  bin: number | null;
  label: string;
  notes: string[];
  week: (number | null)[] | null;
};

const compact = new Intl.NumberFormat('en-GB', { notation: 'compact', maximumFractionDigits: 1 });
const withUnit = (value: number, unit: string) => `${britishNumber(value, { maximumFractionDigits: 2 })} ${unit}`;

export function isSample(snapshot: EnergySnapshot, layer: string): boolean {
  return snapshot.sources.find((source) => source.key === layerOf(layer).source)?.sample ?? false;
}

// A storage or LNG reading of a country whose notes call its figures estimated.
export function isEstimated(country: Country, layer: string): boolean {
  const source = layerOf(layer).source;
  if (source !== 'storage' && source !== 'lng') return false;
  return country.notes.some(
    (note) => (note.startsWith('Gas storage') || note.startsWith('LNG')) && note.includes('estimated'),
  );
}

export function weekCoverage(country: Country): string {
  const week = country.generationWeek;
  if (!week) return 'This snapshot has no daily generation readings';
  if (week.every((day) => day.coverage === 'shared-area')) return 'Shared bidding zone';
  if (week.every((day) => day.coverage === 'outside-coverage')) return 'Outside reporting area';
  return `${week.filter((day) => day.coverage === 'complete').length} of 7 days have complete data`;
}

function coverageNote(country: Country, metric: AtlasMetric | null, layer: string): string | null {
  if (metric?.national) return nationalCoverageNotes[metric.source] ?? null;
  if (layerOf(layer).source !== 'electricity') return null;
  return loadCoverageNote(country, layer);
}

export function tileOf(snapshot: EnergySnapshot, country: Country, layer: string, scale: AtlasScale | null): AtlasTile {
  const metric = atlasMetric(snapshot, country, layer);
  const weekly = layer === 'weeklyGeneration';
  const note = metric ? coverageNote(country, metric, layer) : null;
  const estimated = metric !== null && isEstimated(country, layer);
  const mark = note && (metric?.national || layerOf(layer).source === 'electricity') ? '*' : estimated ? '≈' : '';
  let text = metric ? compact.format(metric.value) : '—';
  if (!metric && layer === 'demand')
    text = boardZonesOf(snapshot, country.code).find((zone) => zone.countries.length > 1)?.code ?? text;
  const valueText = metric
    ? withUnit(metric.value, metric.unit)
    : weekly
      ? 'No weekly total'
      : layer === 'demand'
        ? demandText(snapshot, country.code, false)
        : 'No reading';
  const notes = [
    weekly ? weekCoverage(country) : null,
    isSample(snapshot, layer) ? 'Sample' : null,
    note,
    estimated ? 'Estimated' : null,
  ].filter((entry): entry is string => entry !== null);
  return {
    country,
    metric,
    text,
    mark,
    bin: metric && scale ? binOf(metric.value, scale) : null,
    label: [country.name, valueText, ...notes].join(' · '),
    notes,
    week: weekly && country.generationWeek ? country.generationWeek.map((day) => day.gwh) : null,
  };
}

// The scale is taken over every country of the capture, so the filters keep the same colours.
export function atlasScale(snapshot: EnergySnapshot, layer: string): AtlasScale | null {
  const values = snapshot.countries
    .map((country) => atlasMetric(snapshot, country, layer))
    .filter((metric): metric is AtlasMetric => metric !== null);
  return scaleOf(values);
}

const byName = (a: AtlasTile, b: AtlasTile) => a.country.name.localeCompare(b.country.name, 'en');

// Countries with a value first, highest first, then by name; then the others by name.
export function rankedTiles(tiles: readonly AtlasTile[]): AtlasTile[] {
  const valued = tiles
    .filter((tile) => tile.metric)
    .sort((a, b) => (b.metric?.value ?? 0) - (a.metric?.value ?? 0) || byName(a, b));
  return [...valued, ...tiles.filter((tile) => !tile.metric).sort(byName)];
}

export type Arrangement = 'geography' | 'ranked';

// Each tile's [column, row]: the grid table, or rows of nine in rank order.
export function tilePlaces(tiles: readonly AtlasTile[], arrangement: Arrangement): Map<string, [number, number]> {
  if (arrangement === 'geography') return gridPositions(tiles.map((tile) => tile.country.code));
  return new Map(rankedTiles(tiles).map((tile, at) => [tile.country.code, [1 + (at % 9), 1 + Math.floor(at / 9)]]));
}

// "{first day} – {last day}" of the first country's week, else the source's day.
export function periodText(snapshot: EnergySnapshot, layer: string, countries: readonly Country[]): string {
  const week = countries.find((country) => country.generationWeek)?.generationWeek;
  if (layer === 'weeklyGeneration' && week) return `${formatDay(week[0].date)} – ${formatDay(week[6].date)}`;
  const day = snapshot.sources.find((source) => source.key === layerOf(layer).source)?.date;
  return day ? formatDay(day) : '';
}

export function sourceLine(snapshot: EnergySnapshot, layer: string, countries: readonly Country[]): string {
  const key = layerOf(layer).source;
  return `${isSample(snapshot, layer) ? 'Sample · ' : ''}${sourceName(key)} · ${periodText(snapshot, layer, countries)}`;
}

export function rankLabel(rank: number, tile: AtlasTile): string {
  const value = tile.metric
    ? `${britishNumber(tile.metric.value, { maximumFractionDigits: 2 })} ${tile.metric.unit}`
    : 'No reading';
  const notes = tile.notes.length ? `, ${tile.notes.join(', ')}` : '';
  return `Rank ${rank}, ${tile.country.name}, ${value}${notes}`;
}
