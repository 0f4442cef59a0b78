// What the map and table show of the inventory: each asset's search text, the query and filters, the
// table's sort order and its pages.
import { capacityText, closedYear, countryName, kindNames, phaseOf, shownCapacity } from './kinds';
import { assetKinds, type Asset, type AssetKind } from './schema';

function detail(asset: Asset, key: string): string {
  const value = asset.details?.[key];
  return value === undefined || value === null ? '' : String(value);
}

export function assetSearchText(asset: Asset): string {
  const parts = [
    asset.name,
    asset.id,
    asset.country,
    countryName(asset.country),
    kindNames[asset.kind],
    asset.kind === 'generation' ? 'Power plants' : '',
    asset.technology,
    asset.source,
    asset.vintage,
    asset.status,
  ];
  if (asset.kind === 'planning')
    parts.push(detail(asset, 'nation'), detail(asset, 'projectPhase'), detail(asset, 'sourceUpdated'));
  return parts.join(' ').toLowerCase();
}

export function queryWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter(Boolean);
}

export function matchesQuery(text: string, words: readonly string[]): boolean {
  return words.every((word) => text.includes(word));
}

export type AssetFilter = { words: readonly string[]; country: string; kinds: ReadonlySet<AssetKind> };

export function filterAssets(
  assets: readonly Asset[],
  searchTexts: Map<string, string>,
  filter: AssetFilter,
): readonly Asset[] {
  // Nothing to leave out: the same list, not a copy of tens of thousands of records.
  if (!filter.words.length && !filter.country && assetKinds.every((kind) => filter.kinds.has(kind))) return assets;
  return assets.filter(
    (asset) =>
      filter.kinds.has(asset.kind) &&
      (!filter.country || asset.country === filter.country) &&
      (!filter.words.length || matchesQuery(searchTexts.get(asset.id) ?? assetSearchText(asset), filter.words)),
  );
}

export type SortKey = 'name' | 'country' | 'technology' | 'capacity';
export type Sort = { key: SortKey; ascending: boolean };

const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

function compareBy(key: SortKey, a: Asset, b: Asset): number {
  if (key === 'capacity') {
    const [ca, cb] = [shownCapacity(a), shownCapacity(b)];
    if (!ca || !cb) return ca ? -1 : cb ? 1 : 0;
    return collator.compare(ca.unit, cb.unit) || ca.value - cb.value;
  }
  if (key === 'country') return collator.compare(countryName(a.country), countryName(b.country));
  return collator.compare(a[key], b[key]);
}

// Assets without a capacity stay last whichever way capacity is sorted; ties go by name.
function assetOrder(sort: Sort): (a: Asset, b: Asset) => number {
  const sign = sort.ascending ? 1 : -1;
  return (a, b) => {
    let order = compareBy(sort.key, a, b);
    if (sort.key === 'capacity' && (!shownCapacity(a) || !shownCapacity(b)))
      return order || collator.compare(a.name, b.name);
    order *= sign;
    return order || collator.compare(a.name, b.name);
  };
}

export function sortAssets(assets: readonly Asset[], sort: Sort): Asset[] {
  return [...assets].sort(assetOrder(sort));
}

// The table's order before the person picks a column.
export const firstSort: Sort = { key: 'name', ascending: true };

// Lists already put in the first order while the page was idle, by the list itself.
const sortedAhead = new WeakMap<readonly Asset[], Asset[]>();

// Puts the list in the table's first order ahead of time, so that a table later drawn with it shows
// its rows without comparing tens of thousands of names first.
export function sortAhead(assets: readonly Asset[]): void {
  if (!sortedAhead.has(assets)) sortedAhead.set(assets, sortAssets(assets, firstSort));
}

// The first `count` assets in table order, without sorting them all: each asset is compared with the
// last row kept so far, and most go no further. Equal assets keep their order, as in the stable sort.
function firstAssets(assets: readonly Asset[], sort: Sort, count: number): Asset[] {
  const order = assetOrder(sort);
  const kept: Asset[] = [];
  if (count < 1) return kept;
  for (const asset of assets) {
    if (kept.length === count && order(asset, kept[count - 1]) >= 0) continue;
    let low = 0;
    let high = kept.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (order(asset, kept[middle]) < 0) high = middle;
      else low = middle + 1;
    }
    kept.splice(low, 0, asset);
    if (kept.length > count) kept.pop();
  }
  return kept;
}

// The table's rows in order. The first page is picked without sorting every asset, since it is all the
// map's first paint shows; the whole order is made once another page or an asset's place is asked for.
export class SortedAssets {
  readonly #assets: readonly Asset[];
  readonly #sort: Sort;
  #all: Asset[] | null = null;

  constructor(assets: readonly Asset[], sort: Sort) {
    this.#assets = assets;
    this.#sort = sort;
    if (sort.key === firstSort.key && sort.ascending === firstSort.ascending)
      this.#all = sortedAhead.get(assets) ?? null;
  }

  get length(): number {
    return this.#assets.length;
  }

  page(page: number, rows: number): Asset[] {
    if (page === 0 && !this.#all) return firstAssets(this.#assets, this.#sort, rows);
    return this.all().slice(page * rows, (page + 1) * rows);
  }

  indexOf(id: string): number {
    return this.all().findIndex((asset) => asset.id === id);
  }

  all(): Asset[] {
    return (this.#all ??= sortAssets(this.#assets, this.#sort));
  }
}

// Clicking a column sorts by it (capacity starts descending); clicking it again reverses.
export function nextSort(now: Sort, key: SortKey): Sort {
  if (now.key === key) return { key, ascending: !now.ascending };
  return { key, ascending: key !== 'capacity' };
}

export function pageRange(page: number, rows: number, total: number): string {
  if (!total) return '0';
  return `${page * rows + 1}–${Math.min(total, (page + 1) * rows)}`;
}

export function pageCount(rows: number, total: number): number {
  return Math.max(1, Math.ceil(total / rows));
}

// The status shown in small print under the technology: offshore-wind phases, planning records and closed plants.
export function statusNote(asset: Asset): string | null {
  return phaseOf(asset) || asset.kind === 'planning' || closedYear(asset) !== null ? asset.status : null;
}

export { capacityText };
