// The energy data tree: regions, countries, topics and readings of the open capture with the
// inventory's assets in folders, by country or by topic; searched, paged and flattened into rows.
import type { Country, EnergySnapshot } from '../energy/schema';
import { sourceName } from '../energy/vocabulary';
import { otherLocations } from '../canvas/regions';
import { assetSearchText } from '../inventory/asset-rows';
import { countryName, kindNames, shownCapacity } from '../inventory/kinds';
import { assetKinds, type Asset, type AssetKind } from '../inventory/schema';
import { countryMetrics } from './tree-values';

export type NodeKind =
  'region' | 'country' | 'topic' | 'measure' | 'reading' | 'assetFolder' | 'assetLocation' | 'asset';

export type TreeNode = {
  id: string;
  kind: NodeKind;
  name: string;
  // The node's own search words, lower-cased; its ancestors' are added when searching.
  keywords: string;
  children: TreeNode[];
  // An asset folder's assets, paged when the tree is flattened.
  assets?: Asset[];
  country?: string;
  metric?: string;
  source?: string;
  colour?: string;
};

export type TreeMode = 'country' | 'topic';
export type RecordFilter = 'all' | 'readings' | 'infrastructure' | AssetKind;
export type AssetSort = 'name' | 'capacity';

export const recordFilters: { key: RecordFilter; name: string }[] = [
  { key: 'all', name: 'All records' },
  { key: 'readings', name: 'Market readings' },
  { key: 'infrastructure', name: 'Infrastructure' },
  ...assetKinds.map((kind) => ({ key: kind, name: kindNames[kind] })),
];

const topics: Record<string, { name: string; colour: string }> = {
  electricity: { name: 'Electricity', colour: '#eab676' },
  generationWeek: { name: 'Weekly generation', colour: '#e9b877' },
  storage: { name: 'Gas storage', colour: '#90c6aa' },
  lng: { name: 'LNG terminals', colour: '#86bdcf' },
  prices: { name: 'Power prices', colour: '#b7abe6' },
};
const topicOrder = Object.keys(topics);

export function topicOf(source: string): { name: string; colour: string } {
  return topics[source] ?? { name: source, colour: '#aeb7c3' };
}

export const pageSize = 48;
const words = (...parts: string[]) => parts.join(' ').toLowerCase();
const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });
const byName = (a: { name: string }, b: { name: string }) => collator.compare(a.name, b.name);

function sourceOrder(sources: Iterable<string>): string[] {
  const rank = (source: string) => (topicOrder.includes(source) ? topicOrder.indexOf(source) : topicOrder.length);
  return [...sources].sort((a, b) => rank(a) - rank(b) || a.localeCompare(b));
}

// Metric keys of each source over all countries, in the order first met.
function metricsBySource(countries: readonly Country[]): Map<string, { key: string; label: string }[]> {
  const found = new Map<string, { key: string; label: string }[]>();
  for (const country of countries) {
    for (const metric of countryMetrics(country)) {
      const list = found.get(metric.source) ?? [];
      if (!list.some((entry) => entry.key === metric.key)) list.push({ key: metric.key, label: metric.label });
      found.set(metric.source, list);
    }
  }
  return found;
}

// Assets within a folder: by name, or by capacity (those with one first, by unit, largest first); ties by
// name, then id.
export function sortAssets(assets: readonly Asset[], sort: AssetSort): Asset[] {
  const byNameThenId = (a: Asset, b: Asset) => collator.compare(a.name, b.name) || collator.compare(a.id, b.id);
  if (sort === 'name') return [...assets].sort(byNameThenId);
  return [...assets].sort((a, b) => {
    const ca = shownCapacity(a);
    const cb = shownCapacity(b);
    if (!ca || !cb) return (ca ? 0 : 1) - (cb ? 0 : 1) || byNameThenId(a, b);
    return ca.unit.localeCompare(cb.unit) || cb.value - ca.value || byNameThenId(a, b);
  });
}

export type TreeInput = {
  snapshot: EnergySnapshot;
  countries: readonly Country[];
  assets: readonly Asset[];
  mode: TreeMode;
  filter: RecordFilter;
};

const locationName = (code: string) => (code === 'XX' ? 'Unassigned' : countryName(code));

function kindFolders(prefix: string, assets: readonly Asset[], kinds: readonly AssetKind[]): TreeNode[] {
  return kinds
    .map((kind) => ({ kind, list: assets.filter((asset) => asset.kind === kind) }))
    .filter(({ list }) => list.length)
    .map(({ kind, list }) => ({
      id: `${prefix}/${kind}`,
      kind: 'assetFolder' as const,
      name: kindNames[kind],
      keywords: words(kindNames[kind], kind),
      children: [],
      assets: list,
    }));
}

function readingNode(id: string, name: string, country: Country, metric: string): TreeNode {
  return { id, kind: 'reading', name, keywords: words(name), children: [], country: country.code, metric };
}

export function buildTree({ snapshot, countries, assets, mode, filter }: TreeInput): TreeNode[] {
  const readings = filter === 'all' || filter === 'readings';
  const kinds: AssetKind[] =
    filter === 'all' || filter === 'infrastructure' ? [...assetKinds] : filter === 'readings' ? [] : [filter];
  const shownAssets = kinds.length ? assets.filter((asset) => kinds.includes(asset.kind)) : [];
  const bySource = metricsBySource(countries);
  return mode === 'country'
    ? countryTree(snapshot, countries, shownAssets, kinds, readings, bySource)
    : topicTree(countries, shownAssets, kinds, readings, bySource);
}

function countryTree(
  snapshot: EnergySnapshot,
  countries: readonly Country[],
  assets: readonly Asset[],
  kinds: AssetKind[],
  readings: boolean,
  bySource: Map<string, { key: string; label: string }[]>,
): TreeNode[] {
  const captured = new Set(snapshot.countries.map((country) => country.code));
  const assetsOf = new Map<string, Asset[]>();
  for (const asset of assets) {
    const list = assetsOf.get(asset.country);
    if (list) list.push(asset);
    else assetsOf.set(asset.country, [asset]);
  }
  const regionNames = [...new Set(countries.map((country) => country.region))].sort();
  const regions: TreeNode[] = regionNames.map((region) => {
    const members = countries.filter((country) => country.region === region).sort(byName);
    const children = members.map((country): TreeNode => {
      const own = assetsOf.get(country.code) ?? [];
      const folders = kindFolders(`${country.code}/infrastructure`, own, kinds);
      if (!readings) {
        return {
          id: `${country.code}/location`,
          kind: 'assetLocation',
          name: country.name,
          keywords: words(country.name, country.code, country.region),
          children: folders,
          country: country.code,
        };
      }
      const metrics = countryMetrics(country);
      const sources = sourceOrder(new Set(metrics.map((metric) => metric.source)));
      const topicNodes = sources.map((source): TreeNode => {
        const topic = topicOf(source);
        return {
          id: `${country.code}/${source}`,
          kind: 'topic',
          name: topic.name,
          keywords: words(topic.name, sourceName(source)),
          colour: topic.colour,
          source,
          country: country.code,
          children: (bySource.get(source) ?? []).map((metric) =>
            readingNode(`${country.code}/${metric.key}`, metric.label, country, metric.key),
          ),
        };
      });
      const infrastructure: TreeNode[] = folders.length
        ? [
            {
              id: `${country.code}/infrastructure`,
              kind: 'assetFolder',
              name: 'Infrastructure',
              keywords: 'infrastructure',
              children: folders,
              country: country.code,
            },
          ]
        : [];
      return {
        id: country.code,
        kind: 'country',
        name: country.name,
        keywords: words(country.name, country.code, country.region),
        children: [...topicNodes, ...infrastructure],
        country: country.code,
      };
    });
    return { id: region, kind: 'region', name: region, keywords: words(region), children };
  });
  // Assets of countries outside the capture sit under "Other locations".
  const others = [...assetsOf.keys()].filter((code) => !captured.has(code));
  if (others.length) {
    const locations = others
      .map((code): TreeNode => ({
        id: `${code}/location`,
        kind: 'assetLocation',
        name: locationName(code),
        keywords: words(locationName(code), code),
        children: kindFolders(`${code}/infrastructure`, assetsOf.get(code) ?? [], kinds),
        country: code,
      }))
      .sort(byName);
    regions.push({
      id: otherLocations,
      kind: 'region',
      name: otherLocations,
      keywords: words(otherLocations),
      children: locations,
    });
  }
  return regions.filter((region) => region.children.length);
}

function topicTree(
  countries: readonly Country[],
  assets: readonly Asset[],
  kinds: AssetKind[],
  readings: boolean,
  bySource: Map<string, { key: string; label: string }[]>,
): TreeNode[] {
  const sorted = [...countries].sort(byName);
  const topicNodes: TreeNode[] = readings
    ? sourceOrder(bySource.keys()).map((source) => {
        const topic = topicOf(source);
        const measures = (bySource.get(source) ?? []).map((metric): TreeNode => ({
          id: `measure/${metric.key}`,
          kind: 'measure',
          name: metric.label,
          keywords: words(metric.label),
          metric: metric.key,
          children: sorted.map((country) => ({
            ...readingNode(`${metric.key}/${country.code}`, country.name, country, metric.key),
            keywords: words(country.name, country.code, country.region),
          })),
        }));
        return {
          id: source,
          kind: 'topic' as const,
          name: topic.name,
          keywords: words(topic.name, sourceName(source)),
          colour: topic.colour,
          source,
          children: measures,
        };
      })
    : [];
  const region = new Map(countries.map((country) => [country.code, country.region]));
  const folders = kindFolders('infrastructure', assets, kinds)
    .sort(byName)
    .map((folder) => {
      const codes = [...new Set((folder.assets ?? []).map((asset) => asset.country))];
      const locations = codes
        .map((code): TreeNode => {
          const name = locationName(code);
          const list = (folder.assets ?? []).filter((asset) => asset.country === code);
          return {
            id: `${folder.id}/${code}`,
            kind: 'assetLocation',
            name,
            keywords: words(name, code, region.get(code) ?? otherLocations),
            children: [],
            assets: list,
            country: code,
          };
        })
        .sort(byName);
      return { ...folder, assets: undefined, children: locations };
    });
  const infrastructure: TreeNode[] = folders.length
    ? [
        {
          id: 'infrastructure',
          kind: 'assetFolder',
          name: 'Infrastructure',
          keywords: 'infrastructure',
          children: folders,
        },
      ]
    : [];
  return [...topicNodes, ...infrastructure];
}

// What an asset is found by, besides its folders' words.
export function assetWords(asset: Asset, regionOf: (code: string) => string): string {
  return `infrastructure ${assetSearchText(asset)} ${regionOf(asset.country).toLowerCase()}`;
}

export type SearchResult = { nodes: TreeNode[]; expanded: Set<string> };

// Every word must occur in a node's words or its ancestors'. A matching node keeps all it holds; another
// node stays with its matching descendants. Matching reading branches open; asset folders open when at
// most a page of assets matches.
export function searchTree(
  nodes: readonly TreeNode[],
  query: string,
  assetText: (asset: Asset) => string,
): SearchResult {
  const terms = query.toLowerCase().split(/\s+/).filter(Boolean);
  const expanded = new Set<string>();
  if (!terms.length) return { nodes: [...nodes], expanded };
  const matches = (text: string) => terms.every((term) => text.includes(term));
  const visit = (node: TreeNode, above: string): { node: TreeNode; assets: number } | null => {
    const text = `${above} ${node.keywords}`;
    const isAssetBranch = node.kind === 'assetFolder' || node.kind === 'assetLocation';
    if (matches(text)) {
      const assets = countAssets(node);
      if ((node.children.length || assets) && (!isAssetBranch || assets <= pageSize)) expanded.add(node.id);
      return { node, assets };
    }
    let count = 0;
    const children: TreeNode[] = [];
    for (const child of node.children) {
      const kept = visit(child, text);
      if (!kept) continue;
      children.push(kept.node);
      count += kept.assets;
    }
    const assets = node.assets?.filter((asset) => matches(`${text} ${assetText(asset)}`));
    count += assets?.length ?? 0;
    if (!children.length && !assets?.length) return null;
    // A country kept only for its infrastructure shows that infrastructure under its name instead.
    if (node.kind === 'country' && children.every((child) => child.kind === 'assetFolder')) {
      const folders = children.flatMap((child) => child.children);
      if (count <= pageSize) expanded.add(`${node.id}/location`);
      return { node: { ...node, id: `${node.id}/location`, kind: 'assetLocation', children: folders }, assets: count };
    }
    if (!isAssetBranch || count <= pageSize) expanded.add(node.id);
    return { node: { ...node, children, ...(node.assets ? { assets } : {}) }, assets: count };
  };
  const kept = nodes
    .map((node) => visit(node, ''))
    .filter((entry): entry is { node: TreeNode; assets: number } => entry !== null);
  return { nodes: kept.map((entry) => entry.node), expanded };
}

function countAssets(node: TreeNode): number {
  return (node.assets?.length ?? 0) + node.children.reduce((sum, child) => sum + countAssets(child), 0);
}

export type TreeRow = {
  id: string;
  kind: NodeKind | 'page';
  name: string;
  depth: number;
  branch: boolean;
  open: boolean;
  node?: TreeNode;
  asset?: Asset;
  parent: string | null;
  position: number;
  siblings: number;
};

// A folder's pages of 48, each named by its range and its first asset.
export function pagesOf(folderId: string, assets: readonly Asset[]): { id: string; name: string; assets: Asset[] }[] {
  const pages = [];
  for (let start = 0; start < assets.length; start += pageSize) {
    const slice = assets.slice(start, start + pageSize);
    pages.push({
      id: `${folderId}/page/${pages.length + 1}`,
      name: `${start + 1}–${start + slice.length} · ${slice[0].name}`,
      assets: slice,
    });
  }
  return pages;
}

// The rows shown: every node whose ancestors are all open.
export function flattenTree(nodes: readonly TreeNode[], open: ReadonlySet<string>, sort: AssetSort): TreeRow[] {
  const rows: TreeRow[] = [];
  const assetRows = (list: readonly Asset[], depth: number, parent: string) =>
    list.forEach((asset, at) =>
      rows.push({
        id: `asset/${asset.id}`,
        kind: 'asset',
        name: asset.name || asset.id,
        depth,
        branch: false,
        open: false,
        asset,
        parent,
        position: at + 1,
        siblings: list.length,
      }),
    );
  const walk = (list: readonly TreeNode[], depth: number, parent: string | null) => {
    list.forEach((node, at) => {
      const size = node.children.length + (node.assets?.length ?? 0);
      const isOpen = open.has(node.id);
      rows.push({
        id: node.id,
        kind: node.kind,
        name: node.name,
        depth,
        branch: size > 0,
        open: isOpen,
        node,
        parent,
        position: at + 1,
        siblings: list.length,
      });
      if (!isOpen) return;
      walk(node.children, depth + 1, node.id);
      if (!node.assets?.length) return;
      const sorted = sortAssets(node.assets, sort);
      if (sorted.length <= pageSize) {
        assetRows(sorted, depth + 1, node.id);
        return;
      }
      const pages = pagesOf(node.id, sorted);
      pages.forEach((page, index) => {
        const pageOpen = open.has(page.id);
        rows.push({
          id: page.id,
          kind: 'page',
          name: page.name,
          depth: depth + 1,
          branch: true,
          open: pageOpen,
          parent: node.id,
          position: index + 1,
          siblings: pages.length,
        });
        if (pageOpen) assetRows(page.assets, depth + 2, page.id);
      });
    });
  };
  walk(nodes, 0, null);
  return rows;
}

// The ids above a node (or, with an asset id, above that asset, its page included), found by walking the tree.
export function ancestorsOf(
  nodes: readonly TreeNode[],
  match: (node: TreeNode) => boolean,
  asset?: { id: string; sort: AssetSort },
): string[] | null {
  const walk = (list: readonly TreeNode[], path: string[]): string[] | null => {
    for (const node of list) {
      if (match(node)) return path;
      if (asset && node.assets?.some((entry) => entry.id === asset.id)) {
        if (node.assets.length <= pageSize) return [...path, node.id];
        const at = sortAssets(node.assets, asset.sort).findIndex((entry) => entry.id === asset.id);
        return [...path, node.id, `${node.id}/page/${Math.floor(at / pageSize) + 1}`];
      }
      const found = walk(node.children, [...path, node.id]);
      if (found) return found;
    }
    return null;
  };
  return walk(nodes, []);
}
