// The Deliverables pane: the project's deliverables in a virtualised list to search, select, open,
// drag and delete, and the way to create one.
import {
  useEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type DragEvent,
  type KeyboardEvent,
  type MouseEvent,
} from 'react';
import { ContextMenu } from '@base-ui/react/context-menu';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Plus, Trash2 } from 'lucide-react';
import { nativeWindows } from '../bridge/bridge';
import { deliverableType } from './deliverable-drop';
import { DeleteDeliverablesDialog } from './DeleteDeliverablesDialog';
import type { VisualizationLabel } from './labels';
import { clickRow, draggedRecords, noSelection, toggleRow, withoutIds, type RowSelection } from './selection';
import { listTime } from './times';

export const recordsType = 'application/x-quillon-records';

export type DeliverableRow = { id: string; title: string; format: string; createdAt?: string; modifiedAt?: string };

type Props = {
  rows: readonly DeliverableRow[];
  labels: ReadonlyMap<string, VisualizationLabel>;
  currentId: string | null;
  // The energy project, whose colour tints the list when the project tint is on.
  project?: { name: string; color: string };
  // False until the library and the project are known; the list says nothing before then.
  loaded: boolean;
  open: (id: string) => void;
  create?: () => void;
  remove?: (ids: string[]) => Promise<void>;
};

const rowHeight = 30;

function TimeCell({ value, column, prefix }: { value: string | undefined; column: string; prefix: string }) {
  const shown = listTime(value);
  return shown ? (
    <span role="cell" className="deliverable-time" title={`${prefix} ${value}`}>
      {shown}
    </span>
  ) : (
    <span role="cell" className="deliverable-time" aria-label={`${column} time unavailable`}>
      —
    </span>
  );
}

export function DeliverablesPane({ rows, labels, currentId, project, loaded, open, create, remove }: Props) {
  const projectName = project?.name ?? 'European energy';
  const [query, setQuery] = useState('');
  const [selection, setSelection] = useState<RowSelection>(noSelection);
  const [deleting, setDeleting] = useState<{ id: string; name: string }[] | null>(null);
  const [menuRow, setMenuRow] = useState<string | null>(null);
  const [focusIndex, setFocusIndex] = useState(0);
  const scroller = useRef<HTMLDivElement>(null);

  const name = (row: DeliverableRow) => labels.get(row.id)?.label ?? row.title;
  const needle = query.trim().toLowerCase();
  const visible = useMemo(
    () =>
      needle ? rows.filter((row) => (labels.get(row.id)?.label ?? row.title).toLowerCase().includes(needle)) : rows,
    [rows, labels, needle],
  );
  const visibleIds = useMemo(() => visible.map((row) => row.id), [visible]);
  // Every scroll renders the pane again: with nothing selected, the long list is not walked.
  const selectedVisible = useMemo(
    () => (selection.ids.size === 0 ? [] : visible.filter((row) => selection.ids.has(row.id))),
    [visible, selection.ids],
  );

  const virtualizer = useVirtualizer({
    count: visible.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: 6,
  });

  const search = (text: string) => {
    setQuery(text);
    setSelection(noSelection);
  };

  const onRowClick = (event: MouseEvent, row: DeliverableRow, index: number) => {
    const result = clickRow(selection, row.id, visibleIds, {
      shift: event.shiftKey,
      toggle: event.metaKey || event.ctrlKey,
    });
    setSelection(result.selection);
    setFocusIndex(index);
    if (result.open) open(row.id);
  };

  const onDragStart = (event: DragEvent, row: DeliverableRow) => {
    // With Shift the row is a record the desktop can open in a reader window, not a drag of data.
    if (event.shiftKey && nativeWindows) {
      event.preventDefault();
      return;
    }
    event.dataTransfer.effectAllowed = 'copy';
    event.dataTransfer.setData(recordsType, JSON.stringify(draggedRecords(selection, row.id, visibleIds)));
    event.dataTransfer.setData(deliverableType, row.id);
  };

  const focusRow = (index: number) => {
    const next = Math.max(0, Math.min(visible.length - 1, index));
    setFocusIndex(next);
    virtualizer.scrollToIndex(next);
    requestAnimationFrame(() =>
      scroller.current?.querySelector<HTMLElement>(`[data-row-index="${next}"] .deliverable-open`)?.focus(),
    );
  };

  const onListKey = (event: KeyboardEvent) => {
    const moves: Record<string, number> = {
      ArrowDown: focusIndex + 1,
      ArrowUp: focusIndex - 1,
      Home: 0,
      End: visible.length - 1,
    };
    if (!(event.key in moves) || visible.length === 0) return;
    event.preventDefault();
    focusRow(moves[event.key]);
  };

  useEffect(() => {
    if (focusIndex >= visible.length && visible.length > 0) setFocusIndex(visible.length - 1);
  }, [focusIndex, visible.length]);

  const askDelete = (ids: string[]) => {
    if (!remove || ids.length === 0) return;
    const chosen = new Set(ids);
    setDeleting(rows.filter((row) => chosen.has(row.id)).map((row) => ({ id: row.id, name: name(row) })));
  };

  const menuIds =
    menuRow !== null && selection.ids.has(menuRow)
      ? selectedVisible.map((row) => row.id)
      : menuRow !== null
        ? [menuRow]
        : [];

  return (
    <div
      className="deliverables-pane project-column"
      style={project ? ({ '--project-color': project.color } as CSSProperties) : undefined}
    >
      <div className="deliverables-heading project-column-header">
        <span className="deliverables-project bar-label">{projectName}</span>
        <div className="deliverables-actions">
          {remove && selectedVisible.length > 0 ? (
            <button
              type="button"
              className="bar-icon"
              aria-label={`Delete selected deliverables (${selectedVisible.length})`}
              title="Delete selected deliverables"
              onClick={() => askDelete(selectedVisible.map((row) => row.id))}
            >
              <Trash2 size={13} aria-hidden="true" />
            </button>
          ) : null}
          {create ? (
            <button
              type="button"
              className="bar-icon"
              aria-label="Create deliverable"
              title="Create deliverable"
              onClick={create}
            >
              <Plus size={13} aria-hidden="true" />
            </button>
          ) : null}
        </div>
      </div>
      {rows.length > 0 || query ? (
        <input
          className="deliverables-search"
          type="search"
          aria-label="Search deliverables"
          placeholder="Search deliverables"
          value={query}
          onChange={(event) => search(event.target.value)}
        />
      ) : null}
      {!loaded ? null : visible.length === 0 ? (
        <p className="deliverables-empty">{query ? 'No deliverables match your search.' : 'No saved deliverables.'}</p>
      ) : (
        <ContextMenu.Root onOpenChange={(isOpen) => !isOpen && setMenuRow(null)}>
          <div className="deliverables-table" role="table" aria-label="Deliverables" aria-rowcount={visible.length + 1}>
            <div className="deliverables-row deliverables-columns" role="row">
              <span role="columnheader" className="deliverable-check-column" />
              <span role="columnheader">Deliverable</span>
              <span role="columnheader">Created (UTC)</span>
              <span role="columnheader">Last edited (UTC)</span>
            </div>
            <ContextMenu.Trigger
              render={<div ref={scroller} className="deliverables-scroll" role="rowgroup" onKeyDown={onListKey} />}
            >
              <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
                {virtualizer.getVirtualItems().map((virtual) => {
                  const row = visible[virtual.index];
                  const label = labels.get(row.id);
                  const selected = selection.ids.has(row.id);
                  return (
                    <div
                      key={row.id}
                      role="row"
                      aria-rowindex={virtual.index + 2}
                      aria-selected={selected}
                      aria-current={row.id === currentId ? 'true' : undefined}
                      data-row-index={virtual.index}
                      data-record={row.id}
                      className="deliverables-row deliverable-row"
                      style={{
                        position: 'absolute',
                        top: 0,
                        left: 0,
                        right: 0,
                        height: rowHeight,
                        transform: `translateY(${virtual.start}px)`,
                      }}
                      onContextMenu={() => {
                        if (!selected) setSelection({ ids: new Set([row.id]), anchor: row.id });
                        setMenuRow(row.id);
                      }}
                    >
                      <span role="cell" className="deliverable-check-column">
                        <input
                          type="checkbox"
                          aria-label={`Select ${name(row)}`}
                          checked={selected}
                          tabIndex={-1}
                          onChange={() => setSelection(toggleRow(selection, row.id))}
                        />
                      </span>
                      <span role="cell" className="deliverable-name">
                        <button
                          type="button"
                          className="deliverable-open"
                          draggable
                          tabIndex={virtual.index === Math.min(focusIndex, visible.length - 1) ? 0 : -1}
                          title={label?.path ?? row.title}
                          onClick={(event) => onRowClick(event, row, virtual.index)}
                          onFocus={() => setFocusIndex(virtual.index)}
                          onDragStart={(event) => onDragStart(event, row)}
                        >
                          {name(row)}
                        </button>
                        <span className="debug-id">{row.id}</span>
                      </span>
                      <TimeCell value={row.createdAt} column="Created" prefix="Created" />
                      <TimeCell value={row.modifiedAt} column="Last edited" prefix="Last edited" />
                    </div>
                  );
                })}
              </div>
            </ContextMenu.Trigger>
          </div>
          <ContextMenu.Portal>
            <ContextMenu.Positioner className="menu-positioner">
              <ContextMenu.Popup className="menu-popup">
                <ContextMenu.Item className="menu-item" onClick={() => menuRow && open(menuRow)}>
                  Open deliverable
                </ContextMenu.Item>
                {remove ? (
                  <ContextMenu.Item className="menu-item" onClick={() => askDelete(menuIds)}>
                    {menuIds.length > 1 ? 'Delete selected deliverables' : 'Delete deliverable'}
                  </ContextMenu.Item>
                ) : null}
              </ContextMenu.Popup>
            </ContextMenu.Positioner>
          </ContextMenu.Portal>
        </ContextMenu.Root>
      )}
      {deleting && remove ? (
        <DeleteDeliverablesDialog
          rows={deleting}
          onCancel={() => setDeleting(null)}
          onDelete={async (ids) => {
            await remove(ids);
            setSelection((now) => withoutIds(now, ids));
            setDeleting(null);
          }}
        />
      ) : null}
    </div>
  );
}
