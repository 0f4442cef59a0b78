// The value a tree row shows for a country's metric, and its title; or the text that stands for a
// missing reading.
import type { Country, EnergySnapshot } from '../energy/schema';
import { formatReading, loadCoverageNote, metricsWithWeek } from '../energy/formats';
import { sourceName } from '../energy/vocabulary';
import { missingMetricNames } from '../canvas/layers';
import { utcToday } from '../energy/reporting-day';

export type RowValue = { text: string; title: string };

const electricityMetrics = new Set(['demand', 'renewablesShare', 'gasGeneration']);
const weekTitle = 'A national total requires seven complete days for all reporting zones.';
const dayInProgress = 'This UTC day is not complete. Daily electricity readings follow when every hour is reported.';

function qualityNote(snapshot: EnergySnapshot, country: Country, metricKey: string, source: string): string {
  const estimated =
    (source === 'storage' || source === 'lng') &&
    country.notes.some(
      (note) => (note.startsWith('Gas storage') || note.startsWith('LNG')) && note.includes('estimated'),
    );
  const sample = snapshot.sources.find((entry) => entry.key === source)?.sample ?? false;
  return [loadCoverageNote(country, metricKey), estimated ? 'Estimated' : null, sample ? 'Sample' : null]
    .filter(Boolean)
    .join(' · ');
}

// `row` tells a country row (the chosen layer) from a reading row.
export function rowValue(
  snapshot: EnergySnapshot,
  country: Country,
  metricKey: string,
  row: 'country' | 'reading',
  today = utcToday(),
): RowValue {
  const metric = country.metrics.find((entry) => entry.key === metricKey);
  if (metric) {
    const source = snapshot.sources.find((entry) => entry.key === metric.source);
    const title = [
      `${formatReading(metric.value)} ${metric.unit}`,
      qualityNote(snapshot, country, metricKey, metric.source),
      sourceName(metric.source),
      source?.date ?? '',
    ]
      .filter(Boolean)
      .join(' · ');
    return { text: `${formatReading(metric.value)} ${metric.unit}`, title };
  }
  const week = country.generationWeek;
  if (metricKey === 'weeklyGeneration' && week) {
    if (week.some((day) => day.coverage === 'shared-area')) return { text: 'Shared area', title: weekTitle };
    if (week.every((day) => day.coverage === 'outside-coverage')) return { text: 'Outside coverage', title: weekTitle };
    return { text: `${week.filter((day) => day.coverage === 'complete').length}/7 days`, title: weekTitle };
  }
  if (row === 'country' && !country.metrics.length && !week) return { text: 'No data', title: '' };
  const electricity = snapshot.sources.find((entry) => entry.key === 'electricity');
  if (electricityMetrics.has(metricKey) && electricity?.date === today) {
    const detail = snapshot.feedResults?.find((feed) => feed.key === 'electricity')?.detail;
    return { text: 'Day in progress', title: detail || dayInProgress };
  }
  if (row === 'reading') return { text: 'No data', title: '' };
  const title = electricityMetrics.has(metricKey)
    ? (country.notes.find((note) => note.toLowerCase().includes('electricity')) ?? '')
    : '';
  const name = missingMetricNames[metricKey];
  return { text: name ? `No ${name}` : 'No reading', title };
}

// The metrics a country reports, with the virtual weekly-generation metric.
export const countryMetrics = metricsWithWeek;
