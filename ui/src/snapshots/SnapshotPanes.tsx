// Where the snapshots screen and preview meet the app root: the controller's state and `act` go in as
// they are, and outside the desktop shell the screen shows the bundled capture with no bulk controls.
import { useMemo } from 'react';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { ControllerState, ListState, SnapshotAction } from '../energy/controller/snapshot-actions';
import type { SupplementalReading } from '../energy/schema';
import { useUnreadableCaptures } from '../energy/unreadable-captures';
import { withUnreadable } from './rows';
import type { SelectFn, SnapshotSelection } from './selection';
import { SnapshotPreview } from './SnapshotPreview';
import { SnapshotsScreen } from './SnapshotsScreen';

export type SnapshotControls = {
  entries: SnapshotEntry[];
  listing: ListState;
  pending: boolean;
  error: string;
  notice: string;
  progress: string;
  // The capture the strip above the panes follows, while it shows.
  capture: ControllerState['capture'];
  act: (action: SnapshotAction) => Promise<boolean>;
};

// The part of the root's selection the snapshots screen owns, or null.
export function screenSelection(selection: { kind: string } | null): SnapshotSelection | null {
  return selection && ['day', 'days', 'snapshot', 'checked'].includes(selection.kind)
    ? (selection as SnapshotSelection)
    : null;
}

// The controller's progress, notice and error are said once: by the capture strip while it shows, else
// by the preview of what the screen selects, else by the screen, whose error the window's error bar
// shows.
export function feedbackFor(
  controls: SnapshotControls,
  where: 'screen' | 'preview',
  selected: boolean,
): Pick<SnapshotControls, 'error' | 'notice' | 'progress'> {
  const place = controls.capture ? 'strip' : selected ? 'preview' : 'screen';
  if (place !== where) return { error: '', notice: '', progress: '' };
  return { error: where === 'screen' ? '' : controls.error, notice: controls.notice, progress: controls.progress };
}

type Shared = {
  controls: SnapshotControls;
  desktop: boolean;
  activeId: string;
  selection: { kind: string } | null;
  onSelect: SelectFn;
};

// The catalogue's rows, with the captures the page found it cannot read listed as unreadable.
function useListedEntries(entries: readonly SnapshotEntry[]): SnapshotEntry[] {
  const unreadable = useUnreadableCaptures();
  return useMemo(() => [...withUnreadable(entries, unreadable)], [entries, unreadable]);
}

export function SnapshotsCanvas({
  controls,
  desktop,
  activeId,
  selection,
  onSelect,
  query,
  initialDate,
}: Shared & { query: string; initialDate?: string }) {
  const entries = useListedEntries(controls.entries);
  return (
    <SnapshotsScreen
      entries={entries}
      listing={controls.listing}
      activeId={desktop ? activeId : 'bundled'}
      selection={screenSelection(selection)}
      onSelect={onSelect}
      initialDate={initialDate}
      query={query}
      onBulkAction={desktop ? controls.act : undefined}
      busy={controls.pending}
      {...feedbackFor(controls, 'screen', screenSelection(selection) !== null)}
    />
  );
}

export function SnapshotsItemPreview(
  props: Shared & { activeReadings: readonly SupplementalReading[]; canOpenDuringCapture: boolean },
) {
  const { controls, desktop, activeId, selection, onSelect } = props;
  const entries = useListedEntries(controls.entries);
  return (
    <SnapshotPreview
      selection={screenSelection(selection)}
      entries={entries}
      listing={controls.listing}
      activeId={desktop ? activeId : 'bundled'}
      activeReadings={props.activeReadings}
      busy={controls.pending}
      canOpenDuringCapture={props.canOpenDuringCapture}
      readOnly={!desktop}
      {...feedbackFor(controls, 'preview', screenSelection(selection) !== null)}
      onAction={controls.act}
      onSelect={onSelect}
    />
  );
}
