import { describe, expect, it } from 'vitest';
import { editionAsset, packEdition, unpackEdition, type EditionColumns } from './edition-columns';
import { record } from './test-records';

const records = [
  record('jrc-hydro:H1', {
    details: { nominalHeadM: 1748, coordinateAccuracy: 'source point', pumped: true, note: null },
  }),
  record('repd:7', { capacity: null, details: { nation: 'England', projectPhase: 'Refused', operator: null } }),
  record('repd:8', {
    capacity: undefined,
    details: { projectPhase: 'Operational', nation: 'Wales', operator: 'Ørsted' },
  }),
  record('wri-gppd:GBR1', { details: null, country: 'GB', capacity: { value: 2.5, unit: 'GW' } }),
  record('emodnet-wind:4', {
    details: undefined,
    status: 'Planned',
    coordinates: [-0.123456789012345, 55.98765432101234],
  }),
  // A detail key with a number in one record and a text in another keeps its values as they are.
  record('wri-gppd:GBR2', { details: { nominalHeadM: 'unknown' } }),
];

const packed = (): EditionColumns => JSON.parse(editionAsset(records)) as EditionColumns;

describe('edition columns', () => {
  it('give back the records of the edition file, through JSON', () => {
    expect(unpackEdition(packed())).toEqual(records);
    expect(unpackEdition(JSON.parse(editionAsset([])))).toEqual([]);
  });

  it('keep each record’s own detail order, repeated texts once and references as runs', () => {
    const columns = packEdition(records);
    expect(Object.keys(unpackEdition(columns)[2].details!)).toEqual(['projectPhase', 'nation', 'operator']);
    expect(columns.texts.filter((text) => text === 'https://example.org/source')).toHaveLength(1);
    expect(columns.sourceUrl).toEqual([columns.texts.indexOf('https://example.org/source'), records.length]);
    expect(columns.country).toEqual([
      columns.texts.indexOf('DE'),
      3,
      columns.texts.indexOf('GB'),
      1,
      columns.texts.indexOf('DE'),
      2,
    ]);
  });

  it('refuse an edition file whose records fail the record check', () => {
    expect(() => editionAsset([{ ...records[0], kind: 'nuclear' }])).toThrow(
      'The bundled infrastructure database is not valid (record 0: kind).',
    );
  });

  it.each<[string, (columns: EditionColumns) => unknown, string]>([
    ['a list', () => [], 'not an edition'],
    ['a short column', (columns) => ({ ...columns, capacity: columns.capacity.slice(1) }), 'capacity'],
    [
      'a text out of the table',
      (columns) => ({ ...columns, country: [99, ...columns.country.slice(1)] }),
      'country, run 0',
    ],
    [
      'runs longer than the edition',
      (columns) => ({ ...columns, vintage: [columns.vintage[0], records.length + 1] }),
      'vintage, run 0',
    ],
    [
      'runs shorter than the edition',
      (columns) => ({ ...columns, vintage: [columns.vintage[0], records.length - 1] }),
      'vintage',
    ],
    [
      'a kind the page does not know',
      (columns) => ({ ...columns, kind: [columns.texts.indexOf('Wind'), records.length] }),
      'record 0: kind',
    ],
    ['an empty id', (columns) => ({ ...columns, id: ['', ...columns.id.slice(1)] }), 'record 0: id'],
    [
      'a text coordinate',
      (columns) => ({ ...columns, coordinates: ['1', ...columns.coordinates.slice(1)] }),
      'coordinates, entry 0',
    ],
    [
      'a missing detail value',
      (columns) => ({ ...columns, detailValues: columns.detailValues.slice(1) }),
      'detailValues',
    ],
    [
      'an object detail value',
      (columns) => ({ ...columns, detailValues: [{}, ...columns.detailValues.slice(1)] }),
      'detailValues, entry 0',
    ],
    [
      'a text detail out of the table',
      (columns) => ({
        ...columns,
        detailValues: columns.detailValues.map((value) => (value === columns.texts.indexOf('England') ? 999 : value)),
      }),
      'record 1: details',
    ],
  ])('refuse %s with the page’s sentence', (_, spoil, what) => {
    expect(() => unpackEdition(spoil(packed()))).toThrow(`The bundled infrastructure database is not valid (${what}).`);
  });
});
