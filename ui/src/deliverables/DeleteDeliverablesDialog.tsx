// The confirmation before deliverables are deleted; it cannot be dismissed while the delete runs.
import { useState } from 'react';
import { AlertDialog } from '@base-ui/react/alert-dialog';
import { errorText } from '../lib/errors';

type Props = { rows: { id: string; name: string }[]; onCancel: () => void; onDelete: (ids: string[]) => Promise<void> };

export function DeleteDeliverablesDialog({ rows, onCancel, onDelete }: Props) {
  const [deleting, setDeleting] = useState(false);
  const [failure, setFailure] = useState('');
  const one = rows.length === 1;
  const action = one ? 'Delete deliverable' : 'Delete selected deliverables';
  const confirm = async () => {
    setDeleting(true);
    setFailure('');
    try {
      await onDelete(rows.map((row) => row.id));
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setDeleting(false);
    }
  };
  return (
    <AlertDialog.Root open onOpenChange={(open) => !open && !deleting && onCancel()}>
      <AlertDialog.Portal>
        <AlertDialog.Backdrop className="dialog-backdrop" />
        <AlertDialog.Popup className="settings-dialog confirm-dialog">
          <AlertDialog.Title className="settings-title">
            {one ? 'Delete deliverable?' : 'Delete selected deliverables?'}
          </AlertDialog.Title>
          <AlertDialog.Description className="confirm-text">
            {one
              ? `Permanently delete “${rows[0].name}” from this project?`
              : `Permanently delete ${rows.length} deliverables from this project?`}
          </AlertDialog.Description>
          {failure ? (
            <p className="dialog-error" role="alert">
              {failure}
            </p>
          ) : null}
          <div className="dialog-buttons">
            <button type="button" className="bar-button" disabled={deleting} onClick={onCancel}>
              Cancel
            </button>
            <button
              type="button"
              className="bar-button danger-button"
              disabled={deleting}
              onClick={() => void confirm()}
            >
              {deleting ? 'Deleting…' : action}
            </button>
          </div>
        </AlertDialog.Popup>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
