import { describe, expect, it } from 'vitest';
import {
  assetSearchText,
  filterAssets,
  nextSort,
  pageCount,
  pageRange,
  queryWords,
  sortAhead,
  SortedAssets,
  sortAssets,
  statusNote,
  type Sort,
} from './asset-rows';
import { capacityText } from './kinds';
import type { AssetKind } from './schema';
import { record } from './test-records';

const allKinds = new Set<AssetKind>(['generation', 'hydro', 'storage', 'lng', 'planning']);

describe('asset rows', () => {
  it('matches every word of the query anywhere in the search text', () => {
    const farm = record('wri-gppd:G1', { name: 'Horns Rev', country: 'DK', technology: 'Offshore wind' });
    const text = assetSearchText(farm);
    expect(text).toContain('power plants');
    expect(text).toContain('denmark');
    const texts = new Map([[farm.id, text]]);
    expect(
      filterAssets([farm], texts, { words: queryWords('horns  DENMARK'), country: '', kinds: allKinds }),
    ).toHaveLength(1);
    expect(
      filterAssets([farm], texts, { words: queryWords('horns sweden'), country: '', kinds: allKinds }),
    ).toHaveLength(0);
    expect(filterAssets([farm], texts, { words: [], country: '', kinds: new Set(['hydro']) })).toHaveLength(0);
  });

  it('sorts capacity descending first, within each unit, with unreported capacities last', () => {
    const rows = [
      record('a', { name: 'Small', capacity: { value: 5, unit: 'MW' } }),
      record('b', { name: 'None', capacity: null }),
      record('c', { name: 'Large', capacity: { value: 500, unit: 'MW' } }),
      record('d', { name: 'Store', capacity: { value: 900, unit: 'MWh' } }),
    ];
    const sort = nextSort({ key: 'name', ascending: true }, 'capacity');
    expect(sort).toEqual({ key: 'capacity', ascending: false });
    expect(sortAssets(rows, sort).map((row) => row.name)).toEqual(['Store', 'Large', 'Small', 'None']);
    expect(sortAssets(rows, nextSort(sort, 'capacity')).map((row) => row.name)).toEqual([
      'Small',
      'Large',
      'Store',
      'None',
    ]);
  });

  it('sorts names numeric-aware and without regard to case or accents', () => {
    const rows = ['Unit 10', 'unit 9', 'Écluse', 'Ebro'].map((name, index) => record(String(index), { name }));
    expect(sortAssets(rows, { key: 'name', ascending: true }).map((row) => row.name)).toEqual([
      'Ebro',
      'Écluse',
      'unit 9',
      'Unit 10',
    ]);
  });

  it("shows a closed plant's status under its technology, and no status for one in service", () => {
    expect(statusNote(record('wri-gppd:A', { status: 'Closed in 2019 (powerplantmatching v0.6.0)' }))).toBe(
      'Closed in 2019 (powerplantmatching v0.6.0)',
    );
    expect(statusNote(record('wri-gppd:B', { status: 'Current operation unverified' }))).toBeNull();
  });

  it('pages 120 assets as three pages of 40', () => {
    expect(pageCount(40, 120)).toBe(3);
    expect([0, 1, 2].map((page) => pageRange(page, 40, 120))).toEqual(['1–40', '41–80', '81–120']);
    expect(pageRange(0, 40, 0)).toBe('0');
  });

  it.each([
    ['emodnet-wind:W1', 'Planned', 0, 'Unreported'],
    ['emodnet-wind:W2', 'Production', 0, '0 MW'],
    ['wri-gppd:G1', 'Operating', 12.34567, '12.346 MW'],
  ])('shows %s in phase %s with %f MW as "%s"', (id, status, value, text) => {
    expect(capacityText(record(id, { status, capacity: { value, unit: 'MW' } }))).toBe(text);
  });
});

describe('table pages', () => {
  // Names, units and capacities drawn from small sets, so that many assets tie.
  let state = 11;
  const next = (count: number) => {
    state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
    return state % count;
  };
  const many = Array.from({ length: 400 }, (_, index) =>
    record(`wri-gppd:${index}`, {
      name: ['Åsen', 'asen', 'Unit 9', 'Unit 10', 'Bay'][next(5)],
      country: ['DE', 'FR', 'SE'][next(3)],
      technology: ['Wind', 'Solar'][next(2)],
      capacity: next(4) === 0 ? null : { value: next(6), unit: ['MW', 'GW'][next(2)] },
    }),
  );
  const sorts: Sort[] = (['name', 'country', 'technology', 'capacity'] as const).flatMap((key) =>
    [true, false].map((ascending) => ({ key, ascending })),
  );

  it.each(sorts)('shows the first page as the whole sort does, by $key ascending $ascending', (sort) => {
    const whole = sortAssets(many, sort);
    expect(new SortedAssets(many, sort).page(0, 40)).toEqual(whole.slice(0, 40));
    const sorted = new SortedAssets(many, sort);
    expect(sorted.page(2, 40)).toEqual(whole.slice(80, 120));
    expect(sorted.indexOf(whole[123].id)).toBe(123);
    expect(sorted.page(0, 40)).toEqual(whole.slice(0, 40));
  });

  it.each(sorts)('pages a list sorted ahead as one that was not, by $key ascending $ascending', (sort) => {
    const ahead = [...many];
    sortAhead(ahead);
    const whole = sortAssets(many, sort);
    const sorted = new SortedAssets(ahead, sort);
    expect([sorted.page(0, 40), sorted.page(3, 40), sorted.indexOf(whole[200].id)]).toEqual([
      whole.slice(0, 40),
      whole.slice(120, 160),
      200,
    ]);
  });
});
