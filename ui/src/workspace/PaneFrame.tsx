// A pane's frame inside its host: the header with title and close button, then the pane's body.
import type { ReactNode } from 'react';
import { X } from 'lucide-react';
import { paneTitles, type Pane } from '../layout/panes';

type Props = {
  pane: Pane;
  closeDisabled: boolean;
  onClose: () => void;
  actions?: ReactNode;
  // The header's tooltip when the view gives its own.
  headerTitle?: string;
  children: ReactNode;
};

export function PaneFrame({ pane, closeDisabled, onClose, actions, headerTitle, children }: Props) {
  const title = paneTitles[pane];
  return (
    <section className={`pane-frame pane-${pane}`} aria-label={title}>
      <header className="pane-header" data-panel-header="" title={headerTitle ?? 'Drag to move this panel'}>
        <h2 className="pane-title bar-label">{title}</h2>
        <div className="pane-actions">
          {actions}
          <button
            type="button"
            className="pane-close bar-icon"
            aria-label={`Close ${title}`}
            title={`Close ${title}`}
            disabled={closeDisabled}
            onClick={onClose}
          >
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      </header>
      <div className="pane-body">{children}</div>
    </section>
  );
}

export function PaneEmpty({ heading, children }: { heading?: string; children?: ReactNode }) {
  return (
    <div className="pane-empty">
      {heading ? <h3 className="pane-empty-heading bar-label">{heading}</h3> : null}
      {children}
    </div>
  );
}
