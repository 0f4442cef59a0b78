// Archive, restore and delete for a set of catalogue rows, each behind its confirmation where one is due.
import { useEffect, useRef, useState } from 'react';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { SnapshotAction } from '../energy/controller/snapshot-actions';
import {
  actionLabel,
  archiveConfirmation,
  deleteBlockedNote,
  deleteConfirmation,
  deleteLabel,
  type ActionScope,
} from './action-texts';

type Props = {
  rows: readonly SnapshotEntry[];
  scope: ActionScope;
  activeId: string | null;
  disabled: boolean;
  onAction: (action: SnapshotAction) => Promise<boolean>;
  onDone?: (kind: 'archive' | 'restore' | 'delete') => void;
  // A capture that cannot be read is only deleted: archiving would keep a file nobody can open.
  offer?: 'all' | 'delete';
};

type Pending = { kind: 'archive' | 'delete'; text: string; opener: HTMLButtonElement | null };

function ids(rows: readonly SnapshotEntry[]): string[] {
  return rows.map((row) => row.id);
}

export function SnapshotActions({ rows, scope, activeId, disabled, onAction, onDone, offer = 'all' }: Props) {
  const [pending, setPending] = useState<Pending | null>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  const live = offer === 'all' ? rows.filter((row) => !row.archived) : [];
  const archived = offer === 'all' ? rows.filter((row) => row.archived) : [];
  const blocked = deleteBlockedNote(rows, activeId);

  useEffect(() => {
    if (pending) cancel.current?.focus();
  }, [pending]);

  function close() {
    const opener = pending?.opener;
    setPending(null);
    opener?.focus();
  }

  async function run(kind: 'archive' | 'restore' | 'delete') {
    setPending(null);
    let action: SnapshotAction;
    if (kind === 'delete') action = { kind: 'deleteSelected', ids: ids(rows), confirmed: true };
    else {
      const chosen = kind === 'archive' ? live : archived;
      if (scope.kind === 'single' && chosen.length === 1) action = { kind, id: chosen[0].id };
      else action = { kind: kind === 'archive' ? 'archiveSelected' : 'restoreSelected', ids: ids(chosen) };
    }
    if (await onAction(action)) onDone?.(kind);
  }

  return (
    <div className="snapshot-actions" role="group" aria-label="Snapshot actions">
      {live.length > 0 && (
        <button
          type="button"
          disabled={disabled}
          onClick={(event) => {
            if (live.some((row) => row.id === activeId)) {
              setPending({ kind: 'archive', text: archiveConfirmation(live.length), opener: event.currentTarget });
            } else void run('archive');
          }}
        >
          {actionLabel('Archive', scope, live.length)}
        </button>
      )}
      {archived.length > 0 && (
        <button type="button" disabled={disabled} onClick={() => void run('restore')}>
          {actionLabel('Restore', scope, archived.length)}
        </button>
      )}
      {rows.length > 0 && (
        <button
          type="button"
          className="danger"
          disabled={disabled || blocked !== null}
          title={blocked ?? undefined}
          onClick={(event) =>
            setPending({ kind: 'delete', text: deleteConfirmation(rows, scope), opener: event.currentTarget })
          }
        >
          {deleteLabel(rows, scope)}
        </button>
      )}
      {blocked && <p className="snapshot-actions-note">{blocked}</p>}
      {pending && (
        <div
          className="snapshot-confirmation"
          role="alertdialog"
          aria-label={pending.kind === 'delete' ? 'Confirm deletion' : 'Confirm archive'}
          onKeyDown={(event) => {
            if (event.key !== 'Escape') return;
            event.preventDefault();
            close();
          }}
        >
          <p>{pending.text}</p>
          <button type="button" ref={cancel} onClick={close}>
            Cancel
          </button>
          <button type="button" className="danger" disabled={disabled} onClick={() => void run(pending.kind)}>
            {pending.kind === 'delete' ? 'Confirm deletion' : 'Confirm archive'}
          </button>
        </div>
      )}
    </div>
  );
}
