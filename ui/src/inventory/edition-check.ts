// The check every record of an edition file passes when the build makes the page's asset from it: the
// record shape of the `asset` schema, written out by hand because an edition holds tens of thousands of
// records.
import { assetKinds, type Asset } from './schema.ts';

const kinds = new Set<string>(assetKinds);
const texts = ['id', 'name', 'country', 'technology', 'source', 'sourceUrl', 'vintage', 'status'] as const;

function problem(record: unknown): string | null {
  if (!record || typeof record !== 'object' || Array.isArray(record)) return 'not an object';
  const value = record as { [key: string]: unknown };
  for (const key of texts) if (typeof value[key] !== 'string') return key;
  if (!(value.id as string)) return 'id';
  if (!kinds.has(value.kind as string)) return 'kind';
  const point = value.coordinates;
  if (!Array.isArray(point) || point.length !== 2 || typeof point[0] !== 'number' || typeof point[1] !== 'number')
    return 'coordinates';
  const capacity = value.capacity as { value?: unknown; unit?: unknown } | null | undefined;
  if (
    capacity !== undefined &&
    capacity !== null &&
    (typeof capacity !== 'object' || typeof capacity.value !== 'number' || typeof capacity.unit !== 'string')
  )
    return 'capacity';
  const details = value.details;
  if (details !== undefined && details !== null) {
    if (typeof details !== 'object' || Array.isArray(details)) return 'details';
    for (const detail of Object.values(details)) {
      if (detail !== null && !['string', 'number', 'boolean'].includes(typeof detail)) return 'details';
    }
  }
  return null;
}

export function checkEdition(value: unknown): Asset[] {
  if (!Array.isArray(value)) throw new Error('The bundled infrastructure database is not valid (not a list).');
  value.forEach((record, index) => {
    const field = problem(record);
    if (field) throw new Error(`The bundled infrastructure database is not valid (record ${index}: ${field}).`);
  });
  return value as Asset[];
}
