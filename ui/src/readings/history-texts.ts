// Numbers and lines the reading history prints.
import type { SeasonalPoint } from './load-history';
import { upTo } from './numbers';

export function readingText(value: number | null, unit: string): string {
  return value === null ? 'No reading' : `${upTo(value, 4)} ${unit}`;
}

const percent = (value: number | null) => (value === null ? '—' : `${upTo(value, 4)}%`);

// "Prior range {min}–{max}% · Mean {mean}% · {count}/{eligible} matching years".
export function seasonalLine(point: SeasonalPoint): string {
  const range = point.min === null ? '—' : `${upTo(point.min, 4)}–${upTo(point.max!, 4)}%`;
  return `Prior range ${range} · Mean ${percent(point.mean)} · ${point.count}/${point.eligible} matching years`;
}

export function seasonalCell(point: SeasonalPoint): string {
  const range = point.min === null ? '—' : `${upTo(point.min, 4)}–${upTo(point.max!, 4)}`;
  const mean = point.mean === null ? '—' : upTo(point.mean, 4);
  return `${range} / ${mean}`;
}

export function trendCaption(key: string, unit: string): string {
  if (key === 'storageFill') return '% of working gas capacity';
  if (key === 'lngFill') return '% of tank capacity';
  return unit;
}
