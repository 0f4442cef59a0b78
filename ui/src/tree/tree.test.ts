import { describe, expect, it } from 'vitest';
import { country, sharedAreaWeek } from '../energy/fixtures';
import type { EnergySnapshot } from '../energy/schema';
import { regionAssets } from '../canvas/regions';
import { record } from '../inventory/test-records';
import { initialExpansion } from './expansion';
import { assetWords, buildTree, flattenTree, searchTree, sortAssets, type TreeNode } from './tree-model';
import { rowValue } from './tree-values';
import { treeSelection } from './open-item';

const metric = (key: string, label: string, source: string, value = 1) => ({
  key,
  label,
  value,
  unit: key === 'storageFill' ? '%' : 'GWh',
  source,
});

const snapshot: EnergySnapshot = {
  capturedAt: '2026-12-02T05:00:00Z',
  requestedDay: '2026-12-01',
  countries: [
    country('DE', 'Germany', 'Central', [
      metric('demand', 'Electricity demand', 'electricity', 1200),
      metric('storageFill', 'Storage fill', 'storage', 81.25),
    ]),
    country('AT', 'Austria', 'Central', [metric('storageFill', 'Storage fill', 'storage', 70)]),
    country('FI', 'Finland', 'Nordic', [metric('demand', 'Electricity demand', 'electricity', 230)]),
  ],
  sources: [],
};

const regionOf = (code: string) => snapshot.countries.find((entry) => entry.code === code)?.region ?? 'Other locations';
const words = (asset: Parameters<typeof assetWords>[0]) => assetWords(asset, regionOf);
const ids = (nodes: readonly TreeNode[]): string[] => nodes.flatMap((node) => [node.id, ...ids(node.children)]);

describe('the energy data tree by country', () => {
  const tree = buildTree({ snapshot, countries: snapshot.countries, assets: [], mode: 'country', filter: 'all' });

  it('holds regions, countries by name, topics in source order and one reading per metric of the topic', () => {
    expect(tree.map((node) => node.id)).toEqual(['Central', 'Nordic']);
    expect(tree[0].children.map((node) => node.name)).toEqual(['Austria', 'Germany']);
    expect(tree[0].children[1].children.map((node) => node.id)).toEqual(['DE/electricity', 'DE/storage']);
    // Austria has no demand of its own but its Storage topic lists what any country reports there.
    expect(tree[0].children[0].children.map((node) => node.id)).toEqual(['AT/storage']);
    expect(rowValue(snapshot, snapshot.countries[0], 'storageFill', 'reading').text).toBe('81.3 %');
    expect(rowValue(snapshot, snapshot.countries[1], 'demand', 'country', '2026-12-05').text).toBe(
      'No national demand',
    );
    expect(rowValue(snapshot, snapshot.countries[1], 'demand', 'reading', '2026-12-05').text).toBe('No data');
  });

  it('keeps, for a two-word query of a country name and a reading label, the matching readings and the branches above them, open', () => {
    const found = searchTree(tree, 'germany storage', words);
    expect(ids(found.nodes)).toEqual(['Central', 'DE', 'DE/storage', 'DE/storageFill']);
    expect([...found.expanded].sort()).toEqual(['Central', 'DE', 'DE/storage']);
    const open = initialExpansion({
      nodes: found.nodes,
      searched: found.expanded,
      query: 'germany storage',
      mode: 'country',
      filter: 'all',
      assetId: null,
      selected: null,
      focusedMetric: 'storageFill',
      sort: 'name',
    });
    expect(flattenTree(found.nodes, open, 'name').map((row) => row.id)).toEqual([
      'Central',
      'DE',
      'DE/storage',
      'DE/storageFill',
    ]);
  });

  it("opens, without a query, the selected country's focused reading", () => {
    const open = initialExpansion({
      nodes: tree,
      searched: new Set(),
      query: '',
      mode: 'country',
      filter: 'all',
      assetId: null,
      selected: 'FI',
      focusedMetric: 'demand',
      sort: 'name',
    });
    expect([...open]).toEqual(['Nordic', 'FI', 'FI/electricity']);
  });
});

describe('a generation week that is all shared area', () => {
  it('shows "Shared area" on the reading row', () => {
    const luxembourg = country('LU', 'Luxembourg', 'Central', [], { generationWeek: sharedAreaWeek });
    expect(rowValue(snapshot, luxembourg, 'weeklyGeneration', 'reading')).toEqual({
      text: 'Shared area',
      title: 'A national total requires seven complete days for all reporting zones.',
    });
  });
});

describe('asset folders', () => {
  const assets = Array.from({ length: 120 }, (_, at) =>
    record(`gen:${at}`, { name: `Plant ${String(at + 1).padStart(3, '0')}` }),
  );

  it('split 120 generation assets of one country into three pages named by range and first asset', () => {
    const tree = buildTree({ snapshot, countries: snapshot.countries, assets, mode: 'country', filter: 'all' });
    const open = new Set(['Central', 'DE', 'DE/infrastructure', 'DE/infrastructure/generation']);
    const pages = flattenTree(tree, open, 'name').filter((row) => row.kind === 'page');
    expect(pages.map((row) => [row.id, row.name])).toEqual([
      ['DE/infrastructure/generation/page/1', '1–48 · Plant 001'],
      ['DE/infrastructure/generation/page/2', '49–96 · Plant 049'],
      ['DE/infrastructure/generation/page/3', '97–120 · Plant 097'],
    ]);
  });

  it('open the page of a selected asset', () => {
    const tree = buildTree({ snapshot, countries: snapshot.countries, assets, mode: 'topic', filter: 'all' });
    const open = initialExpansion({
      nodes: tree,
      searched: new Set(),
      query: '',
      mode: 'topic',
      filter: 'all',
      assetId: 'gen:60',
      selected: null,
      focusedMetric: 'demand',
      sort: 'name',
    });
    expect([...open]).toEqual([
      'infrastructure',
      'infrastructure/generation',
      'infrastructure/generation/DE',
      'infrastructure/generation/DE/page/2',
    ]);
  });

  it("move to a location named by the country when only the country's infrastructure matches", () => {
    const tree = buildTree({
      snapshot,
      countries: snapshot.countries,
      assets: [record('gen:x', { name: 'Lausitz' })],
      mode: 'country',
      filter: 'all',
    });
    const found = searchTree(tree, 'lausitz', words);
    expect(found.nodes[0].children.map((node) => [node.id, node.kind, node.name])).toEqual([
      ['DE/location', 'assetLocation', 'Germany'],
    ]);
    expect(ids(found.nodes)).toEqual(['Central', 'DE/location', 'DE/infrastructure/generation']);
    expect(found.expanded.has('DE/location')).toBe(true);
  });

  it('stay closed when a search matches more than a page of assets', () => {
    const tree = buildTree({
      snapshot,
      countries: snapshot.countries,
      assets,
      mode: 'country',
      filter: 'infrastructure',
    });
    expect(searchTree(tree, 'plant', words).expanded.has('DE/infrastructure/generation')).toBe(false);
    expect(searchTree(tree, 'plant 11', words).expanded.has('DE/infrastructure/generation')).toBe(true);
  });

  it('sort by capacity with a planned offshore wind farm at 0 MW among those without one', () => {
    const sorted = sortAssets(
      [
        record('b', { capacity: null }),
        record('emodnet-wind:1', { name: 'a', status: 'Planned', capacity: { value: 0, unit: 'MW' } }),
        record('c', { capacity: { value: 5, unit: 'MW' } }),
        record('d', { capacity: { value: 50, unit: 'MW' } }),
      ],
      'capacity',
    );
    expect(sorted.map((asset) => asset.id)).toEqual(['d', 'c', 'emodnet-wind:1', 'b']);
  });
});

describe('Other locations', () => {
  it('lists, when chosen, only the assets outside the capture countries', () => {
    const assets = [
      record('gen:de', { name: 'Berlin plant' }),
      record('gen:no', { name: 'Oslo plant', country: 'NO' }),
      record('gen:xx', { name: 'Unknown', country: 'XX' }),
    ];
    const shown = regionAssets(snapshot, 'Other locations', assets);
    const tree = buildTree({ snapshot, countries: [], assets: shown, mode: 'country', filter: 'all' });
    expect(tree.map((node) => node.name)).toEqual(['Other locations']);
    expect(tree[0].children.map((node) => [node.kind, node.name])).toEqual([
      ['assetLocation', 'Norway'],
      ['assetLocation', 'Unassigned'],
    ]);
    expect(searchTree(tree, 'other oslo', words).nodes[0].children.map((node) => node.name)).toEqual(['Norway']);
  });
});

describe('opening a tree item by its id', () => {
  it.each([
    ['DE', { kind: 'country', code: 'DE' }],
    ['DE/storageFill', { kind: 'country', code: 'DE', metric: 'storageFill' }],
    ['demand/FI', { kind: 'country', code: 'FI', metric: 'demand' }],
    ['asset/wri-gppd:7', { kind: 'asset', id: 'wri-gppd:7' }],
    ['DE/nothing', null],
    ['XX/demand', null],
    ['DE/infrastructure/generation', null],
  ])('%s', (id, expected) => expect(treeSelection(id, snapshot)).toEqual(expected));
});
