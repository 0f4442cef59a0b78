// A record as comparable fields (label and text), the differences between two records, and the
// source editions of the database panel.
import { attributionOf } from './attributions';
import { capacityText, countryName, isOffshoreWind, kindNames, phaseOf, shownCapacity } from './kinds';
import type { Asset, AssetKind } from './schema';

export const detailLabels: Record<string, string> = {
  nation: 'UK nation',
  operator: 'Operator or applicant',
  planningReference: 'Planning application reference',
  previousApplication: 'Previous REPD reference',
  revisedApplication: 'Revised REPD reference',
  storageType: 'Storage type',
  coLocation: 'Co-located REPD reference',
  coordinateAccuracy: 'Coordinate accuracy',
  owner: 'Owner',
  commissioningYear: 'Commissioning year',
  otherFuels: 'Other fuels',
  nominalHeadM: 'Nominal head (m)',
  averageAnnualGenerationGwh: 'Mean annual generation (GWh)',
  capacityNote: 'Capacity note',
  reservoirVolumeMillionM3: 'Reservoir volume (million m³)',
  storageCapacityMwh: 'Storage capacity (MWh)',
  pumpingMw: 'Pumping capacity (MW)',
  withdrawalMillionM3PerDay: 'Withdrawal capacity (million m³/day)',
  injectionMillionM3PerDay: 'Injection capacity (million m³/day)',
  terminalId: 'Terminal ID',
  projectPhase: 'Project phase',
  facilityType: 'Facility type',
  floating: 'Floating facility',
  sourceStatus: 'Source status',
  sourceUpdated: 'Source update',
  sourceRecordId: 'Source object ID',
  turbines: 'Turbines',
  sourceNotes: 'Source notes',
  standsFor: 'Same farm in the main edition',
};

export type Field = { label: string; text: string };

export function comparableFields(asset: Asset): Field[] {
  const fields: Field[] = [
    { label: 'Name', text: asset.name },
    { label: 'Country', text: countryName(asset.country) },
    { label: 'Type', text: kindNames[asset.kind] },
    { label: 'Technology', text: asset.technology },
    { label: 'Capacity', text: capacityText(asset) },
  ];
  if (asset.capacity && !shownCapacity(asset))
    fields.push({ label: 'Recorded capacity', text: `${asset.capacity.value} ${asset.capacity.unit}` });
  fields.push(
    { label: 'Status', text: asset.status },
    { label: 'Longitude, latitude', text: asset.coordinates.join(', ') },
    { label: 'Source', text: asset.source },
    { label: 'Source URL', text: asset.sourceUrl },
    { label: 'Source vintage', text: asset.vintage },
  );
  const attribution = attributionOf(asset.source);
  if (attribution) fields.push({ label: 'Attribution', text: attribution });
  for (const [key, value] of Object.entries(asset.details ?? {})) {
    if (value === null || value === undefined) continue;
    fields.push({ label: detailLabels[key] ?? `Detail · ${key}`, text: String(value) });
  }
  return fields;
}

export type DiffRow = { label: string; prior: string; next: string };

// The fields whose texts differ, in field order; "—" for a side without the field.
export function diffRows(before: Asset | null | undefined, after: Asset): DiffRow[] {
  const prior = new Map((before ? comparableFields(before) : []).map((field) => [field.label, field.text]));
  const next = new Map(comparableFields(after).map((field) => [field.label, field.text]));
  const labels = [...new Set([...prior.keys(), ...next.keys()])];
  return labels
    .filter((label) => prior.get(label) !== next.get(label))
    .map((label) => ({ label, prior: prior.get(label) ?? '—', next: next.get(label) ?? '—' }));
}

// The record's own properties as the asset preview lists them.
export function propertyFields(asset: Asset): Field[] {
  // The preview shows the credit with its licence link beside the fields.
  const hidden = new Set(['Source URL', 'Country', 'Type', 'Name', 'Attribution']);
  return [
    ...comparableFields(asset).filter((field) => !hidden.has(field.label)),
    { label: 'Record ID', text: asset.id },
  ];
}

export type SourceEdition = {
  source: string;
  vintage: string;
  kind: AssetKind;
  count: number;
  countries: Set<string>;
  phases: Map<string, number>;
};

export function sourceEditions(originals: Iterable<Asset>): SourceEdition[] {
  const editions = new Map<string, SourceEdition>();
  for (const asset of originals) {
    const key = `${asset.source}\u0000${asset.vintage}\u0000${asset.kind}`;
    let edition = editions.get(key);
    if (!edition)
      editions.set(
        key,
        (edition = {
          source: asset.source,
          vintage: asset.vintage,
          kind: asset.kind,
          count: 0,
          countries: new Set(),
          phases: new Map(),
        }),
      );
    edition.count += 1;
    edition.countries.add(asset.country);
    const phase = isOffshoreWind(asset) ? (phaseOf(asset) ?? asset.status) : null;
    if (phase) edition.phases.set(phase, (edition.phases.get(phase) ?? 0) + 1);
  }
  return [...editions.values()].sort((a, b) => b.count - a.count);
}
