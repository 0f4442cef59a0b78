// "Choose files": the project's files as a virtualised folder tree with a search, up to eight picks.
import { useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import type { LibraryItem } from '../../library/schema';
import { useDismiss } from '../../lib/use-dismiss';
import { usePopupInPane } from '../../lib/use-popup-in-pane';
import { pickLimit } from './drafts';
import { toggleFolder, treeRows, type TreeRow } from './file-tree';

type Props = {
  items: readonly LibraryItem[];
  paths: Readonly<Record<string, string>>;
  picked: readonly string[];
  onApply: (ids: string[]) => void;
  // Closing on Escape, a press outside or the focus leaving, as cancelling does; a press on the
  // opener is left to the opener.
  onCancel: () => void;
  opener: RefObject<HTMLElement | null>;
};

const rowHeight = 26;

export function FilePicker({ items, paths, picked, onApply, onCancel, opener }: Props) {
  const [query, setQuery] = useState('');
  const [chosen, setChosen] = useState<string[]>([...picked]);
  const [opened, setOpened] = useState<Set<string>>(new Set());
  const [highlight, setHighlight] = useState(0);
  const scroller = useRef<HTMLDivElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  useDismiss(true, [popup, opener], onCancel);
  usePopupInPane(popup);
  const rows = treeRows(items, paths, query, opened);
  const virtual = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: 8,
  });
  const selectable = items.some((item) => item.kind !== 'chat');

  const toggle = (id: string, from = chosen): string[] =>
    from.includes(id) ? from.filter((entry) => entry !== id) : from.length >= pickLimit ? from : [...from, id];
  const activate = (row: TreeRow | undefined) => {
    if (!row) return;
    if (row.kind === 'folder') setOpened((now) => toggleFolder(now, row));
    else setChosen((now) => toggle(row.item.id, now));
  };
  const move = (step: number) => {
    if (!rows.length) return;
    const next = (highlight + step + rows.length) % rows.length;
    setHighlight(next);
    virtual.scrollToIndex(next);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      move(1);
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      move(-1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onCancel();
    } else if (event.key === 'Enter' && event.target instanceof HTMLInputElement) {
      event.preventDefault();
      const row = rows[highlight];
      onApply(row?.kind === 'item' && !chosen.includes(row.item.id) ? toggle(row.item.id) : chosen);
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      activate(rows[highlight]);
    }
  };

  return (
    <div
      ref={popup}
      className="popover-popup chat-file-picker"
      role="dialog"
      aria-label="Choose files"
      onKeyDown={onKeyDown}
    >
      <input
        autoFocus
        aria-label="Find a file or folder…"
        placeholder="Find a file or folder…"
        value={query}
        onChange={(event) => (setQuery(event.target.value), setHighlight(0))}
      />
      <div
        ref={scroller}
        className="chat-file-rows"
        role="tree"
        aria-label="Project files"
        style={{ maxHeight: 260, overflow: 'auto' }}
      >
        {rows.length === 0 ? (
          <p className="chat-muted">{selectable ? 'No matching files.' : 'This project has no files yet.'}</p>
        ) : (
          <div style={{ height: virtual.getTotalSize(), position: 'relative' }}>
            {virtual.getVirtualItems().map((entry) => {
              const row = rows[entry.index];
              const label = row.kind === 'folder' ? row.name : row.label;
              return (
                <div
                  key={row.kind === 'folder' ? `f:${row.path}` : row.item.id}
                  role="treeitem"
                  title={label}
                  aria-level={row.depth + 1}
                  aria-expanded={row.kind === 'folder' ? row.open : undefined}
                  aria-selected={row.kind === 'item' ? chosen.includes(row.item.id) : undefined}
                  className={`chat-file-row${entry.index === highlight ? ' chat-highlight' : ''}`}
                  style={{
                    position: 'absolute',
                    top: entry.start,
                    height: rowHeight,
                    left: 0,
                    right: 0,
                    paddingLeft: 8 + row.depth * 14,
                  }}
                  onClick={() => (setHighlight(entry.index), activate(row))}
                >
                  {row.kind === 'folder'
                    ? `${row.open ? '▾' : '▸'} ${label}`
                    : `${chosen.includes(row.item.id) ? '☑' : '☐'} ${label}`}
                </div>
              );
            })}
          </div>
        )}
      </div>
      <footer className="chat-file-footer">
        <span className="chat-muted">
          {chosen.length} selected · up to {pickLimit}
        </span>
        <button type="button" className="bar-button" onClick={() => setChosen([])}>
          Clear all
        </button>
        <button type="button" className="bar-button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="bar-button" onClick={() => onApply(chosen)}>
          Apply selection
        </button>
      </footer>
    </div>
  );
}
