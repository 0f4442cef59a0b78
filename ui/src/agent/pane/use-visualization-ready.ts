// A chart a turn of the open chat saved opens in the Visualization pane, when it is still a
// visualization of the active project under the current library root.
import { useEffect, useRef } from 'react';
import type { LibrarySnapshot } from '../../library/schema';
import { library } from '../../library/library';
import { windowEvents } from '../../registers/window-events';

type Detail = { sessionId?: unknown; root?: unknown; fileId?: unknown };

export function useVisualizationReady(
  openChat: string,
  snapshot: LibrarySnapshot | null,
  project: string,
  open: (id: string, keepFocus?: boolean) => void,
): void {
  const current = useRef({ openChat, project, open });
  current.current = { openChat, project, open };
  useEffect(() => {
    const onReady = (event: Event) => {
      const detail = ((event as CustomEvent<Detail>).detail ?? {}) as Detail;
      const now = library.snapshot;
      const { openChat: chat, project: active, open: show } = current.current;
      if (!now || detail.sessionId !== chat || detail.root !== now.root) return;
      const item = now.items.find((candidate) => candidate.id === detail.fileId);
      if (item?.kind === 'deliverable' && item.format === 'Visualization' && item.project === active)
        show(item.id, true);
    };
    window.addEventListener(windowEvents.visualizationReady, onReady);
    return () => window.removeEventListener(windowEvents.visualizationReady, onReady);
  }, [snapshot]);
}
