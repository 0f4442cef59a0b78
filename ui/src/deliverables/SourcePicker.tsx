// Choosing the sources a new deliverable links: the selectable items, searchable, up to eight.
import { useMemo, useState } from 'react';
import { distinctTitles } from '../library/distinct-titles';
import { DialogShell } from './DialogShell';

export const pickLimit = 8;

type Choice = { id: string; title: string; path: string | undefined };

type Props = {
  items: readonly Choice[];
  picked: readonly string[];
  onApply: (ids: string[]) => void;
  onCancel: () => void;
};

export function SourcePicker({ items, picked, onApply, onCancel }: Props) {
  const [chosen, setChosen] = useState<string[]>([...picked]);
  const [query, setQuery] = useState('');
  const needle = query.trim().toLowerCase();
  const labels = useMemo(() => {
    const paths = new Map(items.map((item) => [item.id, item.path]));
    return distinctTitles(items, (id) => paths.get(id));
  }, [items]);
  const shown = needle
    ? items.filter((item) => `${item.title} ${item.path ?? ''}`.toLowerCase().includes(needle))
    : items;
  const toggle = (id: string) =>
    setChosen((now) =>
      now.includes(id) ? now.filter((other) => other !== id) : now.length < pickLimit ? [...now, id] : now,
    );
  return (
    <DialogShell
      title="Choose files"
      count={items.length === 1 ? '1 file' : `${items.length} files`}
      className="confirm-dialog"
      onDismiss={onCancel}
    >
      <input
        type="search"
        aria-label="Find a file or folder…"
        placeholder="Find a file or folder…"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      <div className="source-picker-list">
        {items.length === 0 ? (
          <p className="form-note">This project has no files yet.</p>
        ) : shown.length === 0 ? (
          <p className="form-note">No matching files.</p>
        ) : null}
        {shown.map((item) => (
          <label key={item.id} className="source-picker-row" title={item.path ?? item.title}>
            <input type="checkbox" checked={chosen.includes(item.id)} onChange={() => toggle(item.id)} />
            {labels.get(item.id) ?? item.title}
          </label>
        ))}
      </div>
      <footer className="catalogue-footer">
        <span className="catalogue-path">
          {chosen.length} selected · up to {pickLimit}
        </span>
        <div className="dialog-buttons">
          <button type="button" className="bar-button" onClick={() => setChosen([])}>
            Clear all
          </button>
          <button type="button" className="bar-button" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="bar-button primary-button" onClick={() => onApply(chosen)}>
            Apply selection
          </button>
        </div>
      </footer>
    </DialogShell>
  );
}
