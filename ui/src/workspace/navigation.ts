// Where the person is in the main window: the canvas view or the snapshots screen and its tab, the
// selection and each screen's search, changed only through `perform`, a pure function of the state.
import type { SnapshotsTab } from '../snapshots/SnapshotsTabs';
import type { CanvasView, Selection } from '../canvas/views';
import type { Stage } from './AppBar';

export type Searches = { canvas: string; snapshots: string; infrastructure: string };

export type Navigation = {
  view: CanvasView;
  snapshotsOpen: boolean;
  snapshotsTab: SnapshotsTab;
  selection: Selection | null;
  search: Searches;
};

type SelectionUpdate = Selection | null | ((now: Selection | null) => Selection | null);

export type NavigationAction =
  | { kind: 'select'; selection: SelectionUpdate }
  | { kind: 'clearSelection' }
  // The app bar's stage: a canvas view or the snapshots screen.
  | { kind: 'chooseStage'; stage: Stage }
  | { kind: 'chooseTab'; tab: SnapshotsTab }
  // "Browse {source}": the map, searching for that edition.
  | { kind: 'browseInfrastructure'; text: string }
  // The footer's review link: the infrastructure tab of the snapshots screen, its search cleared.
  | { kind: 'reviewChanges' }
  // The search field of the screen on show.
  | { kind: 'search'; text: string }
  // A capture opened from the snapshots screen shows on the canvas.
  | { kind: 'captureOpened' }
  // A newer capture became the open one.
  | { kind: 'latestCapture' }
  // Deleted captures leave the selection.
  | { kind: 'capturesDeleted'; ids: readonly string[] };

export function initialNavigation(view: CanvasView): Navigation {
  return {
    view,
    snapshotsOpen: false,
    snapshotsTab: 'market',
    selection: null,
    search: { canvas: '', snapshots: '', infrastructure: '' },
  };
}

export function infrastructureTab(state: Navigation): boolean {
  return state.snapshotsOpen && state.snapshotsTab === 'infrastructure';
}

// The search that the app bar's field shows and edits.
export function searchField(state: Navigation): keyof Searches {
  return infrastructureTab(state) ? 'infrastructure' : state.snapshotsOpen ? 'snapshots' : 'canvas';
}

// Whether the action puts the selection away (the one-pane mode then leaves the Item Preview).
export function clearsSelection(state: Navigation, action: NavigationAction): boolean {
  switch (action.kind) {
    case 'clearSelection':
    case 'browseInfrastructure':
    case 'reviewChanges':
    case 'captureOpened':
      return true;
    case 'chooseStage':
      return action.stage === 'snapshots' ? !state.snapshotsOpen : state.snapshotsOpen || action.stage !== state.view;
    case 'chooseTab':
      return action.tab !== state.snapshotsTab;
    case 'latestCapture':
      return !state.snapshotsOpen;
    default:
      return false;
  }
}

function withoutCaptures(selection: Selection | null, ids: readonly string[]): Selection | null {
  if (selection?.kind === 'snapshot') return ids.includes(selection.id) ? null : selection;
  if (selection?.kind === 'checked') {
    const kept = selection.ids.filter((id) => !ids.includes(id));
    return kept.length === selection.ids.length ? selection : kept.length ? { kind: 'checked', ids: kept } : null;
  }
  return selection;
}

function moved(state: Navigation, action: NavigationAction): Navigation {
  switch (action.kind) {
    case 'select':
      return {
        ...state,
        selection: typeof action.selection === 'function' ? action.selection(state.selection) : action.selection,
      };
    case 'chooseStage':
      return action.stage === 'snapshots'
        ? { ...state, snapshotsOpen: true }
        : { ...state, snapshotsOpen: false, view: action.stage };
    case 'chooseTab':
      return { ...state, snapshotsTab: action.tab };
    case 'browseInfrastructure':
      return { ...state, snapshotsOpen: false, view: 'map', search: { ...state.search, canvas: action.text } };
    case 'reviewChanges':
      return {
        ...state,
        snapshotsOpen: true,
        snapshotsTab: 'infrastructure',
        search: { ...state.search, infrastructure: '' },
      };
    case 'search':
      return { ...state, search: { ...state.search, [searchField(state)]: action.text } };
    case 'captureOpened':
      return { ...state, snapshotsOpen: false };
    case 'capturesDeleted': {
      const selection = withoutCaptures(state.selection, action.ids);
      return selection === state.selection ? state : { ...state, selection };
    }
    default:
      return state;
  }
}

export function perform(state: Navigation, action: NavigationAction): Navigation {
  const next = moved(state, action);
  return clearsSelection(state, action) && next.selection !== null ? { ...next, selection: null } : next;
}
