// What the Layouts menu offers, given the pane windows: the panes shown in the main window, whether
// any pane is away in its own window, and detaching one (in the desktop window, panes not tiled; a
// browser tab cannot hold a pane window).
import { useCallback } from 'react';
import type { Pane } from '../layout/panes';
import type { usePanelWindows } from './use-panel-windows';

type Windows = Pick<ReturnType<typeof usePanelWindows>, 'available' | 'away' | 'popups' | 'tiled' | 'float'>;

// A detached pane opens 70 px right of and below the main window.
const detachOffset = 70;

export function useLayoutsMenu(windows: Windows, shownPanes: readonly Pane[], desktop: boolean) {
  const { float } = windows;
  const detach = useCallback(
    (pane: Pane) => void float(pane, [window.screenX + detachOffset, window.screenY + detachOffset]),
    [float],
  );
  return {
    shownPanes: shownPanes.filter((pane) => !windows.away[pane]),
    panesAway: windows.popups.length > 0,
    onDetach: desktop && windows.available && !windows.tiled ? detach : undefined,
    tiled: windows.tiled,
  };
}
