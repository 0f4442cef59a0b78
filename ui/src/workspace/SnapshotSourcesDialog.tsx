// The project menu's "Snapshot sources" dialog for the open capture.
import { Dialog } from '@base-ui/react/dialog';
import { X } from 'lucide-react';
import { SnapshotSources } from '../snapshots/SnapshotSources';
import type { EnergySnapshot } from '../energy/schema';

type Props = {
  open: boolean;
  snapshot: EnergySnapshot | null;
  captureLine: string;
  onOpenChange: (open: boolean) => void;
};

export function SnapshotSourcesDialog({ open, snapshot, captureLine, onOpenChange }: Props) {
  return (
    <Dialog.Root open={open} onOpenChange={(next) => onOpenChange(next)}>
      <Dialog.Portal>
        <Dialog.Backdrop className="dialog-backdrop" />
        <Dialog.Popup className="settings-dialog snapshot-sources-dialog">
          <header className="settings-header">
            <Dialog.Title className="settings-title bar-label">Snapshot sources</Dialog.Title>
            <Dialog.Close className="bar-icon" aria-label="Close snapshot details">
              <X size={14} aria-hidden="true" />
            </Dialog.Close>
          </header>
          <Dialog.Description className="snapshot-sources-line">{captureLine}</Dialog.Description>
          <SnapshotSources snapshot={snapshot} />
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
