// The words of the snapshot actions: button labels, confirmations and the notes that keep Delete off.
import type { SnapshotEntry } from '../energy/catalogue-rows';
import { formatDay, formatTime } from '../energy/formats';

export type ActionScope = { kind: 'checked' } | { kind: 'single' } | { kind: 'day'; date: string };

export function countSnapshots(n: number): string {
  return `${n} ${n === 1 ? 'snapshot' : 'snapshots'}`;
}

export function actionLabel(verb: 'Archive' | 'Restore', scope: ActionScope, n: number): string {
  if (scope.kind === 'checked') return `${verb} selected`;
  if (scope.kind === 'single') return `${verb} snapshot`;
  return `${verb} ${countSnapshots(n)}`;
}

export function archiveConfirmation(n: number): string {
  return `${countSnapshots(n)} will be archived. This includes the snapshot in use. It will stay open. You can restore it from Archived.`;
}

function deleteWhat(rows: readonly SnapshotEntry[]): string {
  const n = rows.length;
  if (n > 0 && rows.every((row) => row.archived)) return `${n} archived ${n === 1 ? 'snapshot' : 'snapshots'}`;
  return countSnapshots(n);
}

export function deleteLabel(rows: readonly SnapshotEntry[], scope: ActionScope): string {
  if (scope.kind === 'checked') return 'Delete selected';
  if (scope.kind === 'single') return rows[0]?.archived ? 'Delete archived snapshot' : 'Delete snapshot';
  return `Delete ${deleteWhat(rows)}`;
}

export function deleteConfirmation(rows: readonly SnapshotEntry[], scope: ActionScope): string {
  const where =
    scope.kind === 'checked'
      ? ' from this selection'
      : scope.kind === 'day'
        ? ` for ${formatDay(scope.date)}`
        : ` saved ${formatTime(rows[0]?.capturedAt ?? '')}`;
  const archived = rows.filter((row) => row.archived).length;
  const note = archived > 0 && archived < rows.length ? `${countSnapshots(archived)} already archived. ` : '';
  return `Permanently delete ${deleteWhat(rows)}${where}? ${note}Files linked by saved chats or deliverables are kept. This action cannot be undone.`;
}

// Why Delete is off for these rows: the capture in use, or the bundled one, is among them.
export function deleteBlockedNote(rows: readonly SnapshotEntry[], activeId: string | null): string | null {
  if (rows.some((row) => row.id === activeId)) return 'Open another snapshot before deleting the one in use.';
  if (rows.some((row) => row.bundled || row.id === 'bundled')) return 'The bundled offline snapshot is protected.';
  return null;
}
