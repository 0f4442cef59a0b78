// The shared readings of a country for the atlas and the country preview: the capture's day, the
// national demand reading that stands in for a missing demand metric, the country's board zones and the
// ENTSO-E demand text.
import type { BoardCell, Country, EnergySnapshot, SupplementalReading } from '../energy/schema';
import { formatValue } from '../energy/formats';
import { sourceName } from '../energy/vocabulary';

type BoardZone = NonNullable<EnergySnapshot['marketBoard']>['zones'][number];

// The capture's requested day, else its board day, else the electricity source's date.
export function captureDay(snapshot: EnergySnapshot): string | null {
  return (
    snapshot.requestedDay ??
    snapshot.marketBoard?.day ??
    snapshot.sources.find((source) => source.key === 'electricity')?.date ??
    null
  );
}

const nationalSources: Record<string, string> = { DK: 'energinet', FI: 'fingrid' };

// Energinet's reading for Denmark or Fingrid's for Finland: demand in MWh for the capture's day.
export function nationalDemandReading(snapshot: EnergySnapshot, code: string): SupplementalReading | null {
  const source = nationalSources[code];
  const day = captureDay(snapshot);
  if (!source || !day) return null;
  const found = (snapshot.supplementalReadings ?? []).find(
    (reading) =>
      reading.source === source &&
      reading.place === code &&
      reading.metric === 'demand' &&
      reading.unit === 'MWh' &&
      reading.day === day,
  );
  return found ?? null;
}

export function isCompleteReading(reading: SupplementalReading): boolean {
  return reading.value !== null && reading.present >= reading.expected;
}

export type AtlasMetric = { label: string; value: number; unit: string; source: string; national: boolean };

// The country's metric for a layer; a complete national reading stands in for a missing demand metric.
export function atlasMetric(snapshot: EnergySnapshot, country: Country, layer: string): AtlasMetric | null {
  const metric = country.metrics.find((entry) => entry.key === layer);
  if (metric) return { ...metric, national: false };
  if (layer !== 'demand') return null;
  const national = nationalDemandReading(snapshot, country.code);
  if (!national || !isCompleteReading(national)) return null;
  return {
    label: national.label,
    value: (national.value ?? 0) / 1000,
    unit: 'GWh',
    source: national.source,
    national: true,
  };
}

// The national readings' own coverage notes.
export const nationalCoverageNotes: Record<string, string> = {
  energinet: 'Energinet · gross consumption',
  fingrid: 'Fingrid · national consumption',
};

// The board zones that include the country, only when the board shows the capture's day.
export function boardZonesOf(snapshot: EnergySnapshot, code: string): BoardZone[] {
  const board = snapshot.marketBoard;
  if (!board || board.day !== captureDay(snapshot)) return [];
  return board.zones.filter((zone) => zone.countries.includes(code));
}

const two = (hour: number) => String(hour).padStart(2, '0');
const gw = (value: number) => `${formatValue(value)} GW`;
const usable = (cell: BoardCell) =>
  (cell.state === 'observed' || cell.state === 'partial') && cell.value !== null && Number.isFinite(cell.value);
const noSeparateTotal = ' ENTSO-E gives no separate national total.';

// The ENTSO-E demand text of a country. The atlas leaves out the hourly form (`hourly` false).
export function demandText(snapshot: EnergySnapshot, code: string, hourly = true): string {
  const zones = boardZonesOf(snapshot, code);
  const shared = zones.some((zone) => zone.countries.length > 1);
  if (hourly && zones.some((zone) => zone.demand.hour !== undefined)) {
    const parts = zones.map((zone) => {
      const { value, hour } = zone.demand;
      if (value === null) return `${zone.code} · Missing`;
      return `${zone.code} · ${gw(value)}${hour === undefined ? ' mean' : ` in the ${two(hour)}:00 UTC hour`}`;
    });
    return `ENTSO-E · ${shared ? 'Shared zone ' : ''}${parts.join(', ')}.${shared ? noSeparateTotal : ''}`;
  }
  if (shared) {
    const parts = zones.map((zone) => {
      const cell = zone.demand;
      if (!usable(cell)) return zone.code;
      if (cell.hour !== undefined) return `${zone.code} · ${gw(cell.value ?? 0)} in the ${two(cell.hour)}:00 UTC hour`;
      return `${zone.code} · ${gw(cell.value ?? 0)} mean${cell.state === 'partial' ? ' (partial)' : ''}`;
    });
    return `ENTSO-E · Shared zone ${parts.join(', ')}.${noSeparateTotal}`;
  }
  const incomplete = zones
    .filter((zone) => zone.demand.state !== 'observed' || zone.demand.value === null)
    .map((zone) => zone.code);
  if (incomplete.length) return `ENTSO-E has no complete daily demand for ${incomplete.join(', ')}.`;
  return 'This snapshot has no ENTSO-E national demand total.';
}

// "{source name} · {label}" of a national reading.
export function nationalReadingTitle(reading: SupplementalReading): string {
  return `${sourceName(reading.source)} · ${reading.label}`;
}
