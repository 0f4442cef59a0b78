// What each pane shows until its own view is built: the pane's empty state, never made-up data.
import type { MouseEvent, ReactNode } from 'react';
import { PaneEmpty } from './PaneFrame';

// Clicks on these do not clear the canvas selection.
const keepsSelection =
  'button, input, select, textarea, a, summary, [role="treeitem"], [role="tab"], [role="menu"], [role="menuitem"], [role="dialog"], [data-record], [data-select], [data-snapshot-selector], [data-panel-header], [data-panel-drag-region], .ev-toolbar';

type CanvasProps = { heading: string; loading: boolean; onClearSelection: () => void; children?: ReactNode };

// The open capture's canvas body (children), or the empty state while none is open.
export function CanvasContent({ heading, loading, onClearSelection, children }: CanvasProps) {
  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    if (!(event.target as Element).closest(keepsSelection)) onClearSelection();
  };
  return (
    <div className="ev-canvas" onClick={onClick}>
      {children ?? (
        <PaneEmpty heading={heading}>
          <p>{loading ? 'Loading snapshot…' : 'No snapshot is open.'}</p>
        </PaneEmpty>
      )}
    </div>
  );
}

type ItemPreviewProps = { backLabel: string | null; onBack: () => void; preview: ReactNode };

export function ItemPreviewContent({ backLabel, onBack, preview }: ItemPreviewProps) {
  return (
    <div className="item-preview">
      {backLabel ? (
        <button type="button" className="item-back bar-button" onClick={onBack}>
          Back to {backLabel}
        </button>
      ) : null}
      {preview ?? (
        <PaneEmpty heading="Item Preview">
          <p>Select a reading, asset, or deliverable.</p>
        </PaneEmpty>
      )}
    </div>
  );
}

// Without the energy project the Agent pane's own header, titled so, is its only heading.
export const agentEmptyTitle = 'Drag to swap panels or drag outside to detach';

export function AgentContent({
  desktop,
  loading,
  captureLine,
}: {
  desktop: boolean;
  loading: boolean;
  captureLine: string;
}) {
  const message = !desktop
    ? 'Open Ampora on desktop to chat with this snapshot.'
    : loading
      ? 'Opening the local energy project…'
      : 'Refresh the snapshot to reopen the local project.';
  return (
    <div className="agent-empty">
      <PaneEmpty>
        <p>{message}</p>
      </PaneEmpty>
      {captureLine ? (
        <p className="agent-market bar-label" title={`Current market snapshot · ${captureLine}`}>
          Market snapshot <span className="agent-capture">{captureLine}</span>
        </p>
      ) : null}
    </div>
  );
}
