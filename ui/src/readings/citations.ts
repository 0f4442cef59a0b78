// The readings a deliverable cites, read from the two comments at its very start: HTML comments or
// script line comments, "Ampora-Sources:" and then "Ampora-Readings:" with a JSON list.
import { z } from 'zod';
import { isoDay } from '../energy/schema';
import { sourceName } from '../energy/vocabulary';
import { borderFields, countryBoardFields, countryFields, zoneFields } from './history-fields';

export const maxReadingsText = 160_000;
export const maxCitations = 512;

const citation = z.object({
  captureId: z.string().min(1).max(240),
  place: z.string().min(1).max(80),
  metric: z.string().min(1).max(120),
  source: z.string().min(1).max(100),
  day: isoDay,
});

export type Citation = z.output<typeof citation>;

const htmlForm = /^\s*(?:<!doctype[^>]*>\s*)?<!--\s*ampora-sources:[\s\S]*?-->\s*<!--\s*ampora-readings:([\s\S]*?)-->/i;
const scriptForm = /^\s*\/\/[ \t]*ampora-sources:[^\r\n]*\r?\n[ \t]*\/\/[ \t]*ampora-readings:([^\r\n]*)/i;

// The listed citations of cited captures, without repeats; none when the comments are malformed.
export function parseCitations(body: string, sources: readonly string[]): Citation[] {
  const match = htmlForm.exec(body) ?? scriptForm.exec(body);
  if (!match) return [];
  const text = match[1].trim();
  if (text.length > maxReadingsText) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  const checked = z.array(citation).max(maxCitations).safeParse(value);
  if (!checked.success) return [];
  const cited = new Set(sources);
  const seen = new Set<string>();
  return checked.data.filter((entry) => {
    const key = JSON.stringify([entry.captureId, entry.place, entry.metric, entry.source, entry.day]);
    if (!cited.has(entry.captureId) || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

const boardFields = [...zoneFields, ...borderFields, ...countryBoardFields];

// The field a citation names: a board cell for the market board, else a country reading of its feed.
export function citedField(entry: Pick<Citation, 'metric' | 'source'>) {
  if (entry.source === 'marketBoard') return boardFields.find((field) => field.board === entry.metric);
  return countryFields.find((field) => field.feed === entry.source && field.key === entry.metric);
}

// "renewableShare_total" reads "Renewable share total".
export function metricWords(metric: string): string {
  const words = metric
    .replace(/([a-z])([A-Z])/g, '$1 $2')
    .replace(/[_-]/g, ' ')
    .toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function citationLabel(entry: Pick<Citation, 'metric' | 'source'>): string {
  const field = citedField(entry);
  return field ? field.label.split(' · ')[0] : metricWords(entry.metric);
}

export function citationButton(entry: Citation): string {
  return `Open ${entry.place} · ${citationLabel(entry)} · ${entry.day} · ${sourceName(entry.source)}`;
}
