// The Tree View of the Data Canvas: the capture's readings and the inventory's assets as one tree, by
// country or by topic, searched with the canvas search and drawn as virtualised rows.
import { useEffect, useEffectEvent, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { ChevronDown, ChevronRight } from 'lucide-react';
import type { Country, EnergySnapshot } from '../energy/schema';
import { CanvasSelect } from '../canvas/CanvasSelect';
import { otherLocations } from '../canvas/regions';
import { capacityText, kindColours } from '../inventory/kinds';
import type { EditionsState } from '../inventory/inventory-state';
import type { Asset } from '../inventory/schema';
import { initialExpansion, inTree } from './expansion';
import { treeSelection } from './open-item';
import {
  assetWords,
  buildTree,
  flattenTree,
  recordFilters,
  searchTree,
  type AssetSort,
  type RecordFilter,
  type TreeMode,
  type TreeRow,
} from './tree-model';
import { rowValue } from './tree-values';
import './tree.css';

const filterChoices = recordFilters.map((entry) => ({ value: entry.key, label: entry.name }));
const sortChoices = [
  { value: 'name', label: 'Name' },
  { value: 'capacity', label: 'Capacity' },
] as const satisfies readonly { value: AssetSort; label: string }[];

type Props = {
  countries: readonly Country[];
  assets: readonly Asset[];
  editions: EditionsState;
  assetId: string | null;
  selectAsset: (id: string) => void;
  clearSelection: () => void;
  // The canvas's layer and region selects.
  filters: ReactNode;
  focusedMetricKey: string | null;
  snapshot: EnergySnapshot;
  layer: string;
  selected: string | null;
  select: (code: string, metric?: string) => void;
  query: string;
};

const rowHeight = 26;

function rowSelected(row: TreeRow, props: Props): boolean {
  if (row.asset) return row.asset.id === props.assetId;
  if (props.assetId) return false;
  if (row.kind === 'country') return row.node?.country === props.selected && !props.focusedMetricKey;
  if (row.kind === 'reading')
    return row.node?.country === props.selected && row.node?.metric === props.focusedMetricKey;
  return false;
}

function RowValueText({ row, props, byCode }: { row: TreeRow; props: Props; byCode: Map<string, Country> }) {
  if (row.asset) return <span className="tree-value">{capacityText(row.asset)}</span>;
  const country = row.node?.country ? byCode.get(row.node.country) : undefined;
  if (!country) return null;
  if (row.kind === 'reading' && row.node?.metric) {
    const value = rowValue(props.snapshot, country, row.node.metric, 'reading');
    return (
      <span className="tree-value" title={value.title || undefined}>
        {value.text}
      </span>
    );
  }
  if (row.kind === 'country') {
    const value = rowValue(props.snapshot, country, props.layer, 'country');
    return (
      <span className="tree-value" title={value.title || undefined}>
        {value.text}
      </span>
    );
  }
  return null;
}

export function EnergyDataTree(props: Props) {
  const {
    countries,
    assets,
    assetId,
    selectAsset,
    clearSelection,
    filters,
    focusedMetricKey,
    snapshot,
    selected,
    select,
    query,
  } = props;
  const [mode, setMode] = useState<TreeMode>('country');
  const [filter, setFilter] = useState<RecordFilter>('all');
  const [sort, setSort] = useState<AssetSort>('name');
  const regionOf = useMemo(() => {
    const regions = new Map(snapshot.countries.map((country) => [country.code, country.region]));
    return (code: string) => regions.get(code) ?? otherLocations;
  }, [snapshot]);
  // Each asset's search words, made when a search first needs them; an edited asset is a new record.
  const assetText = useMemo(() => {
    const texts = new WeakMap<Asset, string>();
    return (asset: Asset) => {
      let text = texts.get(asset);
      if (text === undefined) {
        text = assetWords(asset, regionOf);
        texts.set(asset, text);
      }
      return text;
    };
  }, [regionOf]);
  const tree = useMemo(
    () => buildTree({ snapshot, countries, assets, mode, filter }),
    [snapshot, countries, assets, mode, filter],
  );
  const searched = useMemo(() => searchTree(tree, query, assetText), [tree, query, assetText]);
  const byCode = useMemo(() => new Map(snapshot.countries.map((country) => [country.code, country])), [snapshot]);
  const [open, setOpen] = useState<Set<string>>(new Set());
  const [focusId, setFocusId] = useState<string | null>(null);

  // The tree opens afresh whenever what it holds changes. The selection only guides that first
  // expansion; moving it does not fold the tree.
  const firstOpen = useRef<Set<string> | null>(null);
  const openAfresh = useEffectEvent(() => {
    firstOpen.current = initialExpansion({
      nodes: searched.nodes,
      searched: searched.expanded,
      query,
      mode,
      filter,
      assetId,
      selected,
      focusedMetric: focusedMetricKey ?? 'storageFill',
      sort,
    });
    setOpen(firstOpen.current);
  });
  useEffect(() => openAfresh(), [searched, mode, filter]);

  // With a query or a record filter, a selected asset or reading the tree no longer holds is cleared; a
  // selected country alone stays while its row is shown.
  const clearWhenGone = useEffectEvent(() => {
    if (!query.trim() && filter === 'all') return;
    const readingId =
      selected && focusedMetricKey
        ? mode === 'country'
          ? `${selected}/${focusedMetricKey}`
          : `${focusedMetricKey}/${selected}`
        : null;
    const gone = assetId
      ? !hasAsset(searched.nodes, assetId)
      : readingId
        ? !inTree(searched.nodes, readingId)
        : selected
          ? !inTree(searched.nodes, selected)
          : false;
    if (gone) clearSelection();
  });
  useEffect(() => clearWhenGone(), [searched]);

  const rows = useMemo(() => flattenTree(searched.nodes, open, sort), [searched, open, sort]);
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: 12,
    initialRect: { width: 600, height: 600 },
  });
  const focusIndex = Math.max(
    0,
    rows.findIndex((row) => row.id === focusId),
  );

  // Once the tree has opened afresh, the selected row is brought into view.
  const selectedIndex = rows.findIndex((row) => rowSelected(row, props));
  const scrolledFor = useRef<Set<string> | null>(null);
  useEffect(() => {
    if (open !== firstOpen.current || scrolledFor.current === open) return;
    scrolledFor.current = open;
    if (selectedIndex >= 0) virtualizer.scrollToIndex(selectedIndex, { align: 'center' });
  }, [open, selectedIndex, virtualizer]);

  const toggle = (id: string) =>
    setOpen((now) => {
      const next = new Set(now);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const activate = (row: TreeRow) => {
    setFocusId(row.id);
    const picked =
      row.kind === 'asset' || row.kind === 'reading' || row.kind === 'country' ? treeSelection(row.id, snapshot) : null;
    if (picked?.kind === 'asset') selectAsset(picked.id);
    else if (picked) select(picked.code, ...(picked.metric ? [picked.metric] : []));
    else if (row.branch) toggle(row.id);
  };

  const moveTo = (index: number) => {
    const row = rows[Math.max(0, Math.min(rows.length - 1, index))];
    if (!row) return;
    setFocusId(row.id);
    virtualizer.scrollToIndex(rows.indexOf(row));
    requestAnimationFrame(() =>
      [...(scroller.current?.querySelectorAll<HTMLElement>('[data-row-id]') ?? [])]
        .find((element) => element.dataset.rowId === row.id)
        ?.focus(),
    );
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const row = rows[focusIndex];
    if (!row) return;
    const keys: Record<string, () => void> = {
      ArrowDown: () => moveTo(focusIndex + 1),
      ArrowUp: () => moveTo(focusIndex - 1),
      Home: () => moveTo(0),
      End: () => moveTo(rows.length - 1),
      ArrowRight: () => (row.branch && !row.open ? toggle(row.id) : row.branch ? moveTo(focusIndex + 1) : undefined),
      ArrowLeft: () =>
        row.branch && row.open
          ? toggle(row.id)
          : row.parent
            ? moveTo(rows.findIndex((entry) => entry.id === row.parent))
            : undefined,
      Enter: () => activate(row),
    };
    const action = keys[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  };

  return (
    <div className="energy-tree">
      <div className="canvas-controls ev-toolbar">
        <div className="board-display" role="radiogroup" aria-label="Tree grouping">
          {(['country', 'topic'] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={mode === value}
              className={`bar-button${mode === value ? ' is-active' : ''}`}
              onClick={() => setMode(value)}
            >
              {value === 'country' ? 'By country' : 'By topic'}
            </button>
          ))}
        </div>
        <CanvasSelect label="Records" name="Records" value={filter} choices={filterChoices} onChange={setFilter} />
        {filters}
        <CanvasSelect label="Assets by" name="Sort assets" value={sort} choices={sortChoices} onChange={setSort} />
      </div>
      {!rows.length ? (
        <p className="canvas-message" role="status">
          {props.editions === 'loading'
            ? 'Loading records…'
            : query.trim()
              ? 'No records match this search.'
              : 'No records.'}
        </p>
      ) : (
        <div className="tree-scroller" ref={scroller} role="tree" aria-label="Energy data tree" onKeyDown={onKeyDown}>
          <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
            {virtualizer.getVirtualItems().map((item) => {
              const row = rows[item.index];
              const colour = row.node?.colour ?? (row.asset ? kindColours[row.asset.kind] : undefined);
              return (
                <div
                  key={row.id}
                  data-row-id={row.id}
                  role="treeitem"
                  aria-level={row.depth + 1}
                  aria-setsize={row.siblings}
                  aria-posinset={row.position}
                  aria-expanded={row.branch ? row.open : undefined}
                  aria-selected={rowSelected(row, props)}
                  tabIndex={item.index === focusIndex ? 0 : -1}
                  className={`tree-row tree-${row.kind}`}
                  style={{
                    transform: `translateY(${item.start}px)`,
                    height: rowHeight,
                    paddingLeft: 6 + row.depth * 16,
                  }}
                  onClick={() => {
                    // A click on the selected country opens or closes it; other folders open on any click.
                    if (row.kind === 'country' && row.branch && rowSelected(row, props)) toggle(row.id);
                    activate(row);
                  }}
                  onFocus={() => setFocusId(row.id)}
                >
                  <span className="tree-twist" aria-hidden="true">
                    {row.branch ? row.open ? <ChevronDown size={12} /> : <ChevronRight size={12} /> : null}
                  </span>
                  {colour ? <span className="tree-dot" style={{ background: colour }} aria-hidden="true" /> : null}
                  <span className="tree-name">{row.name}</span>
                  <RowValueText row={row} props={props} byCode={byCode} />
                </div>
              );
            })}
          </div>
        </div>
      )}
    </div>
  );
}

function hasAsset(nodes: readonly { assets?: readonly Asset[]; children: readonly unknown[] }[], id: string): boolean {
  return nodes.some(
    (node) => node.assets?.some((asset) => asset.id === id) || hasAsset(node.children as typeof nodes, id),
  );
}
