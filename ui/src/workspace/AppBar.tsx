// The app bar: brand, project menu, the snapshot age badge, the "+" menu, search field, the Layouts
// menu and the view stages.
import type { RefObject } from 'react';
import { Menu } from '@base-ui/react/menu';
import { ToggleGroup } from '@base-ui/react/toggle-group';
import { Toggle } from '@base-ui/react/toggle';
import { ChevronDown, Search } from 'lucide-react';
import { SnapshotAgeBadge } from '../energy/controller/SnapshotAgeBadge';
import { useFocusClosing } from '../lib/use-focus-closing';
import { LayoutsMenu } from './LayoutsMenu';
import { canvasViews, viewLabels, type CanvasView } from '../canvas/views';
import type { Arrangement, Pane } from '../layout/panes';
import type { DropZone } from '../layout/tree';

export type Stage = CanvasView | 'snapshots';

type Props = {
  stage: Stage;
  searchLabel: string;
  search: string;
  searchRef: RefObject<HTMLInputElement | null>;
  projectOpen: boolean;
  showLayouts: boolean;
  arrangement: Arrangement;
  customTree: boolean;
  shownPanes: Pane[];
  onSearch: (text: string) => void;
  onSearchFocus: () => void;
  onStage: (stage: Stage) => void;
  desktop: boolean;
  // The first workspace is still loading.
  loading: boolean;
  // A snapshot action is running.
  busy: boolean;
  capturedAt: string | undefined;
  // The open snapshot is the built-in example.
  builtIn?: boolean;
  ageNow: number;
  onLatest: () => void;
  onSnapshotSources: () => void;
  onBrowseDeliverables: () => void;
  onShowProjectFolder: () => void;
  onArrange: (arrangement: Arrangement) => void;
  onMove: (moved: Pane, target: Pane, zone: DropZone) => void;
  panesAway: boolean;
  onDetach?: (pane: Pane) => void;
  // The panes are tiled in windows: the view stages are offered as a select too.
  tiled: boolean;
  // The "+" menu of the open energy project.
  onStartChat?: () => void;
  onCreateDeliverable?: () => void;
};

const stageLabels: Record<Stage, string> = { ...viewLabels, snapshots: 'Snapshots' };
const stages: Stage[] = [...canvasViews, 'snapshots'];

export function AppBar(props: Props) {
  const latestDisabled = props.loading || props.busy || !props.desktop;
  const projectMenu = useFocusClosing();
  const addMenu = useFocusClosing();
  return (
    <header className="appbar">
      <div className="appbar-brand">
        <span className="appbar-mark" aria-hidden="true" />
        <span className="appbar-name">Ampora</span>
      </div>
      <Menu.Root open={projectMenu.open} onOpenChange={projectMenu.setOpen}>
        <Menu.Trigger className="bar-button" title={projectMenu.tooltip('Morvane project')} {...projectMenu.part}>
          <span className="bar-label">Morvane</span>
          <ChevronDown size={13} aria-hidden="true" />
        </Menu.Trigger>
        <Menu.Portal>
          <Menu.Positioner className="menu-positioner" sideOffset={6} align="start">
            <Menu.Popup className="menu-popup" {...projectMenu.part}>
              <Menu.Item className="menu-item" onClick={props.onSnapshotSources}>
                Snapshot sources
              </Menu.Item>
              <Menu.Item className="menu-item" disabled={latestDisabled} onClick={props.onLatest}>
                {props.loading ? 'Loading snapshot…' : 'Get latest data'}
              </Menu.Item>
              <Menu.Item className="menu-item" onClick={props.onBrowseDeliverables}>
                Browse deliverables
              </Menu.Item>
              {props.projectOpen ? (
                <Menu.Item className="menu-item" onClick={props.onShowProjectFolder}>
                  Show project folder
                </Menu.Item>
              ) : null}
            </Menu.Popup>
          </Menu.Positioner>
        </Menu.Portal>
      </Menu.Root>
      <SnapshotAgeBadge
        capturedAt={props.capturedAt}
        builtIn={props.builtIn}
        now={props.ageNow}
        desktop={props.desktop}
        disabled={props.busy || props.loading}
        onRefresh={props.onLatest}
      />
      {props.projectOpen && props.onStartChat && props.onCreateDeliverable ? (
        <Menu.Root open={addMenu.open} onOpenChange={addMenu.setOpen}>
          <Menu.Trigger
            className="bar-button"
            aria-label="Add to Morvane"
            title={addMenu.tooltip('Add to Morvane')}
            {...addMenu.part}
          >
            +
          </Menu.Trigger>
          <Menu.Portal>
            <Menu.Positioner className="menu-positioner" sideOffset={6} align="start">
              <Menu.Popup className="menu-popup" {...addMenu.part}>
                <Menu.Item className="menu-item" onClick={props.onStartChat}>
                  Start chat
                </Menu.Item>
                <Menu.Item className="menu-item" onClick={props.onCreateDeliverable}>
                  Create deliverable
                </Menu.Item>
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.Root>
      ) : null}
      <label className="bar-search">
        <Search size={13} aria-hidden="true" />
        <input
          ref={props.searchRef}
          type="search"
          aria-label={props.searchLabel}
          placeholder={props.searchLabel}
          value={props.search}
          onChange={(event) => props.onSearch(event.target.value)}
          onFocus={props.onSearchFocus}
          spellCheck={false}
          autoComplete="off"
        />
        <kbd className="bar-key" aria-hidden="true">
          /
        </kbd>
      </label>
      <div className="appbar-spacer" />
      {props.showLayouts ? (
        <LayoutsMenu
          arrangement={props.arrangement}
          customTree={props.customTree}
          shownPanes={props.shownPanes}
          onArrange={props.onArrange}
          onMove={props.onMove}
          panesAway={props.panesAway}
          onDetach={props.onDetach}
        />
      ) : null}
      <ToggleGroup
        className="bar-stages"
        aria-label="Workspace view"
        value={[props.stage]}
        onValueChange={(value) => {
          props.onStage((value[0] as Stage | undefined) ?? props.stage);
        }}
      >
        {stages.map((stage) => (
          <Toggle key={stage} value={stage} className="bar-stage">
            <span className="bar-label">{stageLabels[stage]}</span>
          </Toggle>
        ))}
      </ToggleGroup>
      {props.tiled ? (
        <select
          className="bar-select"
          aria-label="Workspace view"
          value={props.stage}
          onChange={(event) => props.onStage(event.target.value as Stage)}
        >
          {stages.map((stage) => (
            <option key={stage} value={stage}>
              {stageLabels[stage]}
            </option>
          ))}
        </select>
      ) : null}
    </header>
  );
}
