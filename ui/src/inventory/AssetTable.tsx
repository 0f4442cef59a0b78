// The asset table under the map: sortable columns, pages of `assetRows` rows, and the selected asset's
// page kept on screen.
import { memo, useEffect, useEffectEvent, useMemo, useRef, useState } from 'react';
import { ExternalLink } from '../energy/ExternalLink';
import { usePainted } from '../lib/use-painted';
import { attributionOf, creditOf } from './attributions';
import {
  firstSort,
  nextSort,
  pageCount,
  pageRange,
  SortedAssets,
  statusNote,
  type Sort,
  type SortKey,
} from './asset-rows';
import { capacityText, countryName, kindNames, layerColour, layerOf } from './kinds';
import type { EditionsState } from './inventory-state';
import type { Asset } from './schema';

type Props = {
  assets: readonly Asset[];
  editions: EditionsState;
  editedIds: ReadonlySet<string>;
  rows: number;
  query: string;
  selectedId: string | null;
  select: (asset: Asset) => void;
};

const columns: { key: SortKey; label: string }[] = [
  { key: 'name', label: 'Asset' },
  { key: 'country', label: 'Location' },
  { key: 'technology', label: 'Technology' },
  { key: 'capacity', label: 'Capacity' },
];

// Rendered again only when its own props change: its rows are most of the map view's React work.
export const AssetTable = memo(function AssetTable({
  assets,
  editions,
  editedIds,
  rows,
  query,
  selectedId,
  select,
}: Props) {
  const [sort, setSort] = useState<Sort>(firstSort);
  const [page, setPage] = useState(0);
  const sorted = useMemo(() => new SortedAssets(assets, sort), [assets, sort]);
  const pages = pageCount(rows, sorted.length);
  const current = Math.min(page, pages - 1);
  const shown = useMemo(() => sorted.page(current, rows), [sorted, current, rows]);
  // The map and the count come first; the rows, most of the view's work, in the next frame.
  const painted = usePainted();

  // A new query starts at the first page.
  useEffect(() => setPage(0), [query]);

  // A selection made on the map brings its page; a changed page size keeps the selected asset, or the
  // first row of the page, on screen.
  const anchor = useRef<string | null>(null);
  anchor.current = selectedId ?? shown[0]?.id ?? null;
  // Only a new selection moves the page; paging on by hand stays where the person went.
  const showSelected = useEffectEvent((id: string) => {
    const index = sorted.indexOf(id);
    if (index >= 0) setPage(Math.floor(index / rows));
  });
  useEffect(() => {
    if (selectedId) showSelected(selectedId);
  }, [selectedId]);
  const lastRows = useRef(rows);
  useEffect(() => {
    if (lastRows.current === rows) return;
    lastRows.current = rows;
    const index = anchor.current ? sorted.indexOf(anchor.current) : -1;
    setPage(index >= 0 ? Math.floor(index / rows) : 0);
  }, [rows, sorted]);

  return (
    <section className="inventory-table" aria-label="Asset table">
      <header className="inventory-table-head">
        <span className="bar-label">
          {editions === 'loading'
            ? 'Loading records…'
            : `${sorted.length} ${sorted.length === 1 ? 'record' : 'records'}`}
        </span>
        <span className="inventory-pages">
          <button
            type="button"
            className="bar-button"
            aria-label="Previous asset page"
            disabled={current === 0}
            onClick={() => setPage(current - 1)}
          >
            ‹
          </button>
          <span>{pageRange(current, rows, sorted.length)}</span>
          <button
            type="button"
            className="bar-button"
            aria-label="Next asset page"
            disabled={current >= pages - 1}
            onClick={() => setPage(current + 1)}
          >
            ›
          </button>
        </span>
      </header>
      {!painted ? null : shown.length ? (
        <table>
          <thead>
            <tr>
              {columns.map((column) => (
                <th
                  key={column.key}
                  className={column.key === 'capacity' ? 'numeric' : undefined}
                  aria-sort={sort.key === column.key ? (sort.ascending ? 'ascending' : 'descending') : 'none'}
                >
                  <button
                    type="button"
                    className="inventory-sort"
                    title={
                      column.key === 'capacity'
                        ? 'Sort capacity within each unit'
                        : column.key === 'country'
                          ? 'Country code'
                          : undefined
                    }
                    onClick={() => {
                      setSort(nextSort(sort, column.key));
                      setPage(0);
                    }}
                  >
                    {column.key === 'country' ? <abbr title="Country code">Code</abbr> : column.label}
                  </button>
                </th>
              ))}
              <th>Source edition</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((asset) => {
              const note = statusNote(asset);
              return (
                <tr key={asset.id} data-record aria-selected={asset.id === selectedId} onClick={() => select(asset)}>
                  <td title={`${asset.name} · ${kindNames[asset.kind]}`}>
                    <button type="button" className="inventory-row-name">
                      <span
                        className="inventory-dot"
                        style={{ background: layerColour(layerOf(asset)) }}
                        aria-hidden="true"
                      />
                      {asset.name}
                    </button>
                  </td>
                  <td title={countryName(asset.country)}>{asset.country}</td>
                  <td>
                    {asset.technology}
                    {note ? <small className="inventory-status">{note}</small> : null}
                  </td>
                  <td className="numeric">{capacityText(asset)}</td>
                  <td title={attributionOf(asset.source)}>
                    {editedIds.has(asset.id) ? <span className="inventory-edited">Project edit</span> : null}
                    {asset.source} · {asset.vintage}
                    <LicenceLink source={asset.source} />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : editions === 'read' ? (
        <p className="inventory-empty">No assets match these filters.</p>
      ) : null}
    </section>
  );
});

// The licence of a built-in edition's record, a link as on the cards; opening it leaves the selection alone.
function LicenceLink({ source }: { source: string }) {
  const credit = creditOf(source);
  if (!credit) return null;
  return (
    <span onClick={(event) => event.stopPropagation()}>
      {' · '}
      <ExternalLink href={credit.licence.url} label={credit.licence.label} />
    </span>
  );
}
