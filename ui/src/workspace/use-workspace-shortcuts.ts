// The main window's shortcut wiring: the back end's Settings menu item, and the keys that focus the
// search field, bring back the canvas and leave the expanded canvas, here and in every pane window.
import { errorText } from '../lib/errors';
import { backEndEvents } from '../registers/window-events';
import { useShellEvent } from '../bridge/use-shell-event';
import { useShortcuts } from './use-shortcuts';

type Options = {
  desktop: boolean;
  openSettings: () => void;
  focusSearch: () => void;
  revealCanvas: () => void;
  leaveExpanded: (() => void) | null;
  paneViews: readonly Window[];
  setError: (text: string) => void;
};

export function useWorkspaceShortcuts({
  desktop,
  openSettings,
  focusSearch,
  revealCanvas,
  leaveExpanded,
  paneViews,
  setError,
}: Options): void {
  useShellEvent(backEndEvents.openSettings, openSettings, (failure) => setError(errorText(failure)));
  useShortcuts({ openSettings: desktop ? null : openSettings, focusSearch, revealCanvas, leaveExpanded }, paneViews);
}
