// The preview of a saved capture that cannot be read: what it is and what the person can do, said
// once, with the check's own words kept behind a disclosure rather than repeated for every source.
import type { ReactNode } from 'react';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { SnapshotAction } from '../energy/controller/snapshot-actions';
import { formatDay, formatTime } from '../energy/formats';
import { rowLabel, unreadableText } from './rows';
import { SnapshotActions } from './SnapshotActions';

type Props = {
  row: SnapshotEntry;
  reason: string;
  activeId: string | null;
  locked: boolean;
  readOnly: boolean;
  feedback: ReactNode;
  onAction: (action: SnapshotAction) => Promise<boolean>;
  onDeleted: () => void;
};

export function UnreadablePreview({ row, reason, activeId, locked, readOnly, feedback, onAction, onDeleted }: Props) {
  const day = row.requestedDate;
  return (
    <div className="snapshot-preview">
      <p className="snapshot-meta">
        Unreadable snapshot
        {row.archived && <span className="flag"> Archived</span>}
      </p>
      <h2>{rowLabel(row)}</h2>
      <dl>
        <dt>Saved</dt>
        <dd>{formatTime(row.capturedAt)}</dd>
        <dt>{day ? 'Requested day' : 'Request'}</dt>
        <dd>{day ? formatDay(day) : 'Latest feeds'}</dd>
      </dl>
      <p className="snapshot-unreadable">{unreadableText(row)}</p>
      <details className="snapshot-unreadable-reason">
        <summary>Technical reason</summary>
        <p>{reason}</p>
      </details>
      <div className="snapshot-action-row" role="group" aria-label="Snapshot actions">
        <button
          type="button"
          disabled={locked}
          onClick={() => void onAction(day ? { kind: 'request', date: day } : { kind: 'latest' })}
        >
          {day ? 'Request the day again' : 'Request the latest data'}
        </button>
      </div>
      {!readOnly && (
        <SnapshotActions
          rows={[row]}
          scope={{ kind: 'single' }}
          activeId={activeId}
          disabled={locked}
          onAction={onAction}
          offer="delete"
          onDone={(kind) => kind === 'delete' && onDeleted()}
        />
      )}
      {feedback}
    </div>
  );
}
