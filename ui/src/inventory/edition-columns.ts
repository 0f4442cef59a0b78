// The built-in editions as the page receives them: one array per field instead of one object per record,
// with the texts that repeat across records (kinds, countries, technologies, sources, addresses, vintages,
// statuses, detail keys and text details) held once in a table, and the columns of such references
// stored as runs (a value and how many records in a row have it). The build makes this form from the
// inventory's own edition files; the page checks it and turns it back into the same records. An edition
// of tens of thousands of records is then a fraction of the bytes to read, inflate and parse.
import { checkEdition } from './edition-check.ts';
import { assetKinds, type Asset } from './schema.ts';

type Detail = string | number | boolean | null;

// Columns stored as runs: value, count, value, count, …
const runColumns = [
  'country',
  'kind',
  'technology',
  'source',
  'sourceUrl',
  'vintage',
  'status',
  'capacityUnit',
  'detailShape',
] as const;

export type EditionColumns = {
  texts: string[];
  id: string[];
  name: string[];
  // References into `texts`, as runs.
  country: number[];
  kind: number[];
  technology: number[];
  source: number[];
  sourceUrl: number[];
  vintage: number[];
  status: number[];
  // Longitude and latitude of each record in turn.
  coordinates: number[];
  capacity: number[];
  // The capacity's unit (a text); `noField` when the record has no capacity, `nullField` when it is null (runs).
  capacityUnit: number[];
  // Each shape is a list of detail keys (texts) in the records' own order.
  detailShapes: number[][];
  // The keys whose every value is a text or null: their values are texts (null as `noField`).
  textDetails: number[];
  // Per record: its shape, or `noField` / `nullField` (runs); the values of all records follow one another.
  detailShape: number[];
  detailValues: Detail[];
};

export const noField = -1;
export const nullField = -2;

const textColumns = ['country', 'kind', 'technology', 'source', 'sourceUrl', 'vintage', 'status'] as const;

export function packEdition(records: readonly Asset[]): EditionColumns {
  const columns: EditionColumns = {
    texts: [],
    id: [],
    name: [],
    country: [],
    kind: [],
    technology: [],
    source: [],
    sourceUrl: [],
    vintage: [],
    status: [],
    coordinates: [],
    capacity: [],
    capacityUnit: [],
    detailShapes: [],
    textDetails: [],
    detailShape: [],
    detailValues: [],
  };
  const textIndex = new Map<string, number>();
  const text = (value: string) => {
    let index = textIndex.get(value);
    if (index === undefined) {
      index = columns.texts.length;
      columns.texts.push(value);
      textIndex.set(value, index);
    }
    return index;
  };
  // A detail key is held as texts only when none of its values is a number or a flag.
  const notText = new Set<string>();
  for (const record of records)
    for (const [key, value] of Object.entries(record.details ?? {}))
      if (value !== null && typeof value !== 'string') notText.add(key);
  const shapeIndex = new Map<string, number>();
  for (const record of records) {
    columns.id.push(record.id);
    columns.name.push(record.name);
    for (const column of textColumns) columns[column].push(text(record[column]));
    columns.coordinates.push(record.coordinates[0], record.coordinates[1]);
    columns.capacity.push(record.capacity ? record.capacity.value : 0);
    columns.capacityUnit.push(
      record.capacity ? text(record.capacity.unit) : record.capacity === null ? nullField : noField,
    );
    if (!record.details) {
      columns.detailShape.push(record.details === null ? nullField : noField);
      continue;
    }
    const keys = Object.keys(record.details);
    const shape = JSON.stringify(keys);
    let index = shapeIndex.get(shape);
    if (index === undefined) {
      index = columns.detailShapes.length;
      columns.detailShapes.push(keys.map(text));
      shapeIndex.set(shape, index);
    }
    columns.detailShape.push(index);
    for (const key of keys) {
      const value = record.details[key];
      columns.detailValues.push(notText.has(key) ? value : value === null ? noField : text(value as string));
    }
  }
  const keysInShapes = new Set(columns.detailShapes.flat());
  columns.textDetails = [...keysInShapes].filter((key) => !notText.has(columns.texts[key]));
  for (const column of runColumns) columns[column] = runsOf(columns[column]);
  return columns;
}

function runsOf(values: readonly number[]): number[] {
  const runs: number[] = [];
  for (const value of values) {
    if (runs.length && runs[runs.length - 2] === value) runs[runs.length - 1] += 1;
    else runs.push(value, 1);
  }
  return runs;
}

// The page asset made from an edition file's records; records that fail the check stop the build with
// the page's own sentence.
export function editionAsset(records: unknown): string {
  return JSON.stringify(packEdition(checkEdition(records)));
}

class Invalid extends Error {
  constructor(what: string) {
    super(`The bundled infrastructure database is not valid (${what}).`);
  }
}

function column(value: unknown, name: string, length: number | null): unknown[] {
  if (!Array.isArray(value) || (length !== null && value.length !== length)) throw new Invalid(name);
  return value;
}

// The checks run once per entry of columns tens of thousands long, so each is a plain loop.
function textColumn(value: unknown, name: string, length: number | null): string[] {
  const entries = column(value, name, length);
  for (let index = 0; index < entries.length; index += 1)
    if (typeof entries[index] !== 'string') throw new Invalid(`${name}, entry ${index}`);
  return entries as string[];
}

function numberColumn(value: unknown, name: string, length: number): number[] {
  const entries = column(value, name, length);
  for (let index = 0; index < entries.length; index += 1)
    if (typeof entries[index] !== 'number') throw new Invalid(`${name}, entry ${index}`);
  return entries as number[];
}

// Whole numbers from `least` up to below `count`: references into a table, or a marker below 0.
function referenceColumn(value: unknown, name: string, length: number | null, count: number, least = 0): number[] {
  const entries = column(value, name, length);
  for (let index = 0; index < entries.length; index += 1) {
    const entry = entries[index];
    if (!Number.isInteger(entry) || (entry as number) < least || (entry as number) >= count)
      throw new Invalid(`${name}, entry ${index}`);
  }
  return entries as number[];
}

// A column of references stored as runs, spelled out: one entry per record.
function runColumn(value: unknown, name: string, length: number, count: number, least = 0): Int32Array {
  const runs = column(value, name, null);
  const entries = new Int32Array(length);
  let at = 0;
  for (let index = 0; index + 1 < runs.length; index += 2) {
    const entry = runs[index] as number;
    const times = runs[index + 1] as number;
    const fits = Number.isInteger(entry) && entry >= least && entry < count;
    if (!fits || !Number.isInteger(times) || times < 1 || at + times > length)
      throw new Invalid(`${name}, run ${index / 2}`);
    entries.fill(entry, at, (at += times));
  }
  if (runs.length % 2 || at !== length) throw new Invalid(name);
  return entries;
}

function detailColumn(value: unknown): Detail[] {
  const entries = column(value, 'detailValues', null);
  for (let index = 0; index < entries.length; index += 1) {
    const type = typeof entries[index];
    if (entries[index] !== null && type !== 'string' && type !== 'number' && type !== 'boolean')
      throw new Invalid(`detailValues, entry ${index}`);
  }
  return entries as Detail[];
}

// Checks every column before any record is made, so that a record is whole or the edition is refused.
export function unpackEdition(value: unknown): Asset[] {
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Invalid('not an edition');
  const columns = value as { [key in keyof EditionColumns]: unknown };
  const texts = textColumn(columns.texts, 'texts', null);
  const name = textColumn(columns.name, 'name', null);
  const count = name.length;
  const id = textColumn(columns.id, 'id', count);
  const [country, kind, technology, source, sourceUrl, vintage, status] = textColumns.map((key) =>
    runColumn(columns[key], key, count, texts.length),
  );
  const kinds = new Set<string>(assetKinds);
  const coordinates = numberColumn(columns.coordinates, 'coordinates', count * 2);
  const capacity = numberColumn(columns.capacity, 'capacity', count);
  const capacityUnit = runColumn(columns.capacityUnit, 'capacityUnit', count, texts.length, nullField);
  const coded = new Set(referenceColumn(columns.textDetails, 'textDetails', null, texts.length));
  const detailShapes = column(columns.detailShapes, 'detailShapes', null).map((shape, index) => {
    const keys = referenceColumn(shape, `detailShapes, entry ${index}`, null, texts.length);
    return { keys: keys.map((key) => texts[key]), coded: keys.map((key) => coded.has(key)) };
  });
  const detailShape = runColumn(columns.detailShape, 'detailShape', count, detailShapes.length, nullField);
  const detailValues = detailColumn(columns.detailValues);
  let needed = 0;
  for (const shape of detailShape) if (shape >= 0) needed += detailShapes[shape].keys.length;
  if (needed !== detailValues.length) throw new Invalid('detailValues');

  const records = new Array<Asset>(count);
  let next = 0;
  for (let index = 0; index < count; index += 1) {
    const shape = detailShape[index];
    let details: Asset['details'] = shape === nullField ? null : undefined;
    if (shape >= 0) {
      details = {};
      const { keys, coded: codedKeys } = detailShapes[shape];
      for (let key = 0; key < keys.length; key += 1) {
        const detail = detailValues[next++];
        if (!codedKeys[key]) details[keys[key]] = detail;
        else if (detail === noField) details[keys[key]] = null;
        else if (Number.isInteger(detail) && (detail as number) >= 0 && (detail as number) < texts.length)
          details[keys[key]] = texts[detail as number];
        else throw new Invalid(`record ${index}: details`);
      }
    }
    const unit = capacityUnit[index];
    if (!id[index]) throw new Invalid(`record ${index}: id`);
    if (!kinds.has(texts[kind[index]])) throw new Invalid(`record ${index}: kind`);
    records[index] = {
      id: id[index],
      name: name[index],
      country: texts[country[index]],
      kind: texts[kind[index]] as Asset['kind'],
      technology: texts[technology[index]],
      coordinates: [coordinates[2 * index], coordinates[2 * index + 1]],
      capacity: unit >= 0 ? { value: capacity[index], unit: texts[unit] } : unit === nullField ? null : undefined,
      source: texts[source[index]],
      sourceUrl: texts[sourceUrl[index]],
      vintage: texts[vintage[index]],
      status: texts[status[index]],
      details,
    };
  }
  return records;
}
