// Which branches the tree opens with: the selected asset's, the search's, the record filter's, or the
// focused reading of the selected (or first) country.
import { ancestorsOf, type AssetSort, type RecordFilter, type TreeMode, type TreeNode } from './tree-model';

export type ExpansionInput = {
  nodes: readonly TreeNode[];
  searched: ReadonlySet<string>;
  query: string;
  mode: TreeMode;
  filter: RecordFilter;
  assetId: string | null;
  selected: string | null;
  focusedMetric: string;
  sort: AssetSort;
};

export function initialExpansion({
  nodes,
  searched,
  query,
  mode,
  filter,
  assetId,
  selected,
  focusedMetric,
  sort,
}: ExpansionInput): Set<string> {
  if (assetId) {
    const path = ancestorsOf(nodes, () => false, { id: assetId, sort });
    if (path) return new Set(path);
  }
  if (query.trim()) return new Set(searched);
  if (filter !== 'all' && filter !== 'readings') {
    const open = new Set(['infrastructure']);
    if (mode === 'topic' && filter !== 'infrastructure') open.add(`infrastructure/${filter}`);
    return open;
  }
  if (filter === 'readings') return new Set(nodes.length ? [nodes[0].id] : []);
  const firstCountry = (list: readonly TreeNode[]): string | null => {
    for (const node of list) {
      if (node.kind === 'country') return node.id;
      const found = firstCountry(node.children);
      if (found) return found;
    }
    return null;
  };
  const country = selected ?? firstCountry(nodes);
  if (!country) return new Set();
  const reading = mode === 'country' ? `${country}/${focusedMetric}` : `${focusedMetric}/${country}`;
  const path = ancestorsOf(nodes, (node) => node.id === reading);
  if (path) return new Set(path);
  return new Set(ancestorsOf(nodes, (node) => node.id === country) ?? []);
}

// Whether a node with this id is still in the tree.
export function inTree(nodes: readonly TreeNode[], id: string): boolean {
  return ancestorsOf(nodes, (node) => node.id === id) !== null;
}
