// The modal frame the library dialogs share: backdrop, popup, and a header with title and count.
import type { ReactNode } from 'react';
import { Dialog } from '@base-ui/react/dialog';

type Props = {
  title: string;
  count: string;
  className: string;
  onDismiss: () => void;
  headerEnd?: ReactNode;
  children: ReactNode;
  after?: ReactNode;
};

export function DialogShell({ title, count, className, onDismiss, headerEnd, children, after }: Props) {
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onDismiss()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="dialog-backdrop" />
        <Dialog.Popup className={`settings-dialog ${className}`}>
          <header className="settings-header">
            <Dialog.Title className="settings-title">{title}</Dialog.Title>
            <span className="catalogue-count">{count}</span>
            {headerEnd}
          </header>
          {children}
        </Dialog.Popup>
      </Dialog.Portal>
      {after}
    </Dialog.Root>
  );
}
