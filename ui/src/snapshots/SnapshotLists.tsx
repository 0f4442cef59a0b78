// The screen's two lists, virtualised: stored captures, and the month's days without data.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { SnapshotAction } from '../energy/controller/snapshot-actions';
import { formatDay } from '../energy/formats';
import { checkFirst } from '../energy/unreadable-captures';
import type { DayIndexes } from './day-index';
import {
  coverageNames,
  rowHasData,
  rowHasError,
  rowLabel,
  rowTimeText,
  rowUnreadableReason,
  unreadableText,
} from './rows';
import type { SelectFn, SnapshotSelection } from './selection';

const rowHeight = 44;

// The nearest ancestor that scrolls (the pane's body): the list scrolls with the screen around it,
// so the pane has one scrollbar, not a second one inside it.
function scrollingAncestor(element: HTMLElement): HTMLElement {
  const view = element.ownerDocument.defaultView;
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = view?.getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return element.ownerDocument.documentElement;
}

// Where the list starts within what its scroller scrolls.
function offsetWithin(element: HTMLElement, scroller: HTMLElement): number {
  return Math.round(element.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop);
}

// Only the rows in view (and a few beyond) are in the page, however long the list.
function VirtualRows<T>({
  items,
  label,
  render,
  onShown,
}: {
  items: readonly T[];
  label: string;
  render: (item: T) => ReactNode;
  onShown?: (shown: readonly T[]) => void;
}) {
  const frame = useRef<HTMLDivElement>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [margin, setMargin] = useState(0);
  // What lies above the list (the calendar, a status line) changes height with the month and the
  // pane's width, so the list's start is measured again whenever the scroller or its content resizes.
  useLayoutEffect(() => {
    const element = frame.current;
    if (!element) return;
    const found = scrollingAncestor(element);
    const measure = () => setMargin(offsetWithin(element, found));
    setScroller(found);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(found);
    for (const child of Array.from(found.children)) observer.observe(child);
    return () => observer.disconnect();
  }, []);
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller,
    estimateSize: () => rowHeight,
    overscan: 6,
    scrollMargin: margin,
    initialRect: { width: 0, height: 12 * rowHeight },
  });
  const shown = virtualizer.getVirtualItems();
  const first = shown[0]?.index ?? 0;
  const last = shown.length ? shown[shown.length - 1].index : -1;
  useEffect(() => {
    onShown?.(items.slice(first, last + 1));
  }, [items, first, last, onShown]);
  return (
    <div
      className="snapshot-rows"
      ref={frame}
      role="list"
      aria-label={label}
      style={{ height: virtualizer.getTotalSize(), position: 'relative' }}
    >
      {shown.map((item) => (
        <div
          key={item.key}
          role="listitem"
          className="snapshot-row"
          style={{
            position: 'absolute',
            top: 0,
            left: 0,
            right: 0,
            height: rowHeight,
            transform: `translateY(${item.start - margin}px)`,
          }}
        >
          {render(items[item.index])}
        </div>
      ))}
    </div>
  );
}

function rowFlag(row: SnapshotEntry, activeId: string | null): string {
  if (rowHasError(row)) return 'Error';
  if (row.id === activeId) return 'In use';
  return rowHasData(row) ? '' : 'No data';
}

type StoredProps = {
  rows: readonly SnapshotEntry[];
  activeId: string | null;
  checked: readonly string[];
  selection: SnapshotSelection | null;
  bulk: boolean;
  toggle: (id: string) => void;
  select: SelectFn;
};

// The rows on screen are checked for readability before the rest of the catalogue.
const checkShownFirst = (rows: readonly SnapshotEntry[]) => checkFirst(rows.map((row) => row.id));

export function StoredRows({ rows, activeId, checked, selection, bulk, toggle, select }: StoredProps) {
  return (
    <VirtualRows
      items={rows}
      label="Snapshots"
      onShown={checkShownFirst}
      render={(row) => {
        const reason = rowUnreadableReason(row);
        const flag = reason ? 'Unreadable' : rowFlag(row, activeId);
        return (
          <>
            {bulk && (
              <input
                type="checkbox"
                aria-label={`Select ${rowLabel(row)}`}
                checked={checked.includes(row.id)}
                onChange={() => toggle(row.id)}
              />
            )}
            <button
              type="button"
              className="snapshot-row-open"
              aria-current={selection?.kind === 'snapshot' && selection.id === row.id}
              onClick={() => select({ kind: 'snapshot', id: row.id })}
            >
              <span
                className="coverage-mark"
                data-mark={row.archived ? 'archived' : row.coverage}
                title={coverageNames[row.coverage]}
              />
              <span className="snapshot-row-label">{rowLabel(row)}</span>
              <span className="snapshot-row-time">{rowTimeText(row)}</span>
              {reason && (
                <span className="snapshot-row-reason" title={`Reason: ${reason}`}>
                  {unreadableText(row)}
                </span>
              )}
              {flag && <span className="snapshot-row-flag">{flag}</span>}
            </button>
          </>
        );
      }}
    />
  );
}

type MissingProps = {
  days: readonly string[];
  checked: readonly string[];
  indexes: DayIndexes;
  bulk?: (action: SnapshotAction) => Promise<boolean>;
  busy: boolean;
  toggle: (day: string) => void;
  select: SelectFn;
  query: string;
};

export function MissingDays({ days, checked, indexes, bulk, busy, toggle, select, query }: MissingProps) {
  const chosen = days.filter((day) => checked.includes(day));
  return (
    <>
      {bulk && (
        <div className="snapshot-bulk">
          <input
            type="checkbox"
            aria-label="Select all listed days"
            checked={days.length > 0 && chosen.length === days.length}
            onChange={() => select(chosen.length === days.length ? null : { kind: 'days', dates: [...days] })}
          />
          <span>{chosen.length} selected</span>
          <button
            type="button"
            disabled={busy || chosen.length === 0}
            onClick={() => void bulk({ kind: 'requestSelected', dates: chosen })}
          >
            Request selected days
          </button>
        </div>
      )}
      {days.length === 0 ? (
        <p className="empty">{query.trim() ? 'No matches.' : 'Every available date this month has data.'}</p>
      ) : (
        <VirtualRows
          items={days}
          label="Dates without data"
          render={(day) => (
            <>
              {bulk && (
                <input
                  type="checkbox"
                  aria-label={`Select ${formatDay(day)}`}
                  checked={checked.includes(day)}
                  onChange={() => toggle(day)}
                />
              )}
              <button type="button" className="snapshot-row-open" onClick={() => select({ kind: 'day', date: day })}>
                <span className="snapshot-row-label">{formatDay(day)}</span>
                <span className="snapshot-row-flag">
                  {indexes.live.get(day)?.hasError ? 'Source error' : 'Not loaded'}
                </span>
              </button>
            </>
          )}
        />
      )}
    </>
  );
}
