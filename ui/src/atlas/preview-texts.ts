// The country preview's texts: its national demand lines and its reporting notes.
import type { Country, EnergySnapshot } from '../energy/schema';
import { formatDay } from '../energy/formats';
import {
  boardZonesOf,
  captureDay,
  demandText,
  isCompleteReading,
  nationalDemandReading,
  nationalReadingTitle,
} from './demand';
import { britishNumber } from '../lib/number-formats';

export type NationalDemand = { day: string; lines: string[] };

// Shown when the country has no demand metric but a national reading, a focus on demand or board zones.
export function nationalDemand(
  snapshot: EnergySnapshot,
  country: Country,
  focused: string | null,
  today: string,
): NationalDemand | null {
  if (country.metrics.some((metric) => metric.key === 'demand')) return null;
  const day = captureDay(snapshot);
  const reading = nationalDemandReading(snapshot, country.code);
  const zones = boardZonesOf(snapshot, country.code);
  if (!day || (!reading && focused !== 'demand' && !zones.length)) return null;
  const lines: string[] = [];
  if (reading) {
    const value =
      reading.value === null ? '—' : `${britishNumber(reading.value / 1000, { maximumFractionDigits: 2 })} GWh`;
    const state = isCompleteReading(reading) ? 'Complete' : reading.present ? 'Partial' : 'Missing';
    lines.push(
      `${nationalReadingTitle(reading)} · ${value}`,
      `${state} · ${reading.present} of ${reading.expected} intervals reported.`,
    );
  }
  const incomplete = day >= today || zones.some((zone) => zone.demand.hour !== undefined);
  if (incomplete && !(reading && isCompleteReading(reading)))
    lines.push('The UTC day is not complete. The daily total appears after the day ends.');
  lines.push(demandText(snapshot, country.code));
  return { day, lines };
}

const sharedZoneNote =
  'ENTSO-E reports Germany and Luxembourg together in DE-LU. ENTSO-E gives no separate national totals.';

// The country's notes without repeats, days written out; load coverage and the DE-LU notes in plain words.
export function reportingNotes(country: Country, demand: string, estimatesShown: boolean): string[] {
  const notes: string[] = [];
  const add = (note: string) => {
    if (!notes.includes(note)) notes.push(note);
  };
  for (const note of country.notes) {
    if (estimatesShown && /estimated/i.test(note) && (note.startsWith('Gas storage') || note.startsWith('LNG')))
      continue;
    const coverageDay =
      /(?:electricity|load coverage).*?(\d{4}-\d{2}-\d{2})|(\d{4}-\d{2}-\d{2}).*?(?:electricity|load coverage)/i.exec(
        note,
      );
    if (coverageDay && /incomplete/i.test(note)) {
      add(
        `ENTSO-E load coverage is incomplete for ${coverageDay[1] ?? coverageDay[2]}. ENTSO-E gives no national demand total.`,
      );
    } else if (/DE-LU/.test(note) && /(Germany|Luxembourg)/.test(note)) {
      if (!demand.includes('no separate national total')) add(sharedZoneNote);
    } else {
      add(note.replace(/\d{4}-\d{2}-\d{2}/g, (day) => formatDay(day)));
    }
  }
  return notes;
}
