// The snapshots screen's two tabs: saved market captures and the infrastructure database.
import type { ReactNode } from 'react';

export type SnapshotsTab = 'market' | 'infrastructure';

const tabs: [SnapshotsTab, string][] = [
  ['market', 'Market Data'],
  ['infrastructure', 'Infrastructure'],
];

export function SnapshotsTabs({
  tab,
  choose,
  children,
}: {
  tab: SnapshotsTab;
  choose: (tab: SnapshotsTab) => void;
  children: ReactNode;
}) {
  return (
    <div className="snapshots-tabs" data-tab={tab}>
      <div role="tablist" aria-label="Snapshots" className="ev-toolbar canvas-controls">
        {tabs.map(([key, label]) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={tab === key}
            className="bar-button"
            onClick={() => choose(key)}
          >
            {label}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="snapshots-tab-panel">
        {children}
      </div>
    </div>
  );
}
