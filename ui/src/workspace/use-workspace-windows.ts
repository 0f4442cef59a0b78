// The main window's pane and reader windows: kept in step with the shown panes, what the Layouts menu
// offers, items pinned in reader windows, and panes or records dragged between windows.
import { useCallback, useMemo } from 'react';
import type { Pane } from '../layout/panes';
import type { DropZone } from '../layout/tree';
import { library } from '../library/library';
import { useLayoutsMenu } from './use-layouts-menu';
import { usePaneDrag } from './use-pane-drag';
import { usePanelReconcile, type PanelWindows } from './use-panel-windows';
import { useReaderWindows } from './use-reader-windows';

type Options = {
  windows: PanelWindows;
  shown: Record<Pane, boolean>;
  shownPanes: readonly Pane[];
  desktop: boolean;
  setError: (text: string) => void;
  move: (moved: Pane, target: Pane, zone: DropZone) => void;
};

export function useWorkspaceWindows({ windows, shown, shownPanes, desktop, setError, move }: Options) {
  usePanelReconcile(windows, shown);
  const layoutsMenu = useLayoutsMenu(windows, shownPanes, desktop);
  const paneViews = useMemo(() => windows.popups.map((popup) => popup.view), [windows.popups]);
  const previewWindow = useCallback(
    () => windows.popups.find((popup) => popup.pane === 'item')?.view ?? null,
    [windows.popups],
  );
  const readers = useReaderWindows({ setError, previewWindow });
  // A record dragged out of every window with Shift opens in a reader window where it was released.
  const floatRecord = (id: string, point: [number, number]) => {
    const item = library.snapshot?.items.find((candidate) => candidate.id === id);
    if (item) void readers.pin(id, item.title, point);
  };
  usePaneDrag({ windows, move, setError, floatRecord });
  return { layoutsMenu, paneViews, readers };
}
