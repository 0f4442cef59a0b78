// Reader windows: an item pinned in a window of its own ("reader-<uuid>"), showing its preview while
// the view keeps running in this page. A second pin of the same item focuses the first window.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { X } from 'lucide-react';
import { invoke, listen, nativeWindows } from '../bridge/bridge';
import { errorText } from '../lib/errors';
import { backEndEvents } from '../registers/window-events';
import { mirrorStyles, preparePanelWindow, type PanelWindow } from './panel-windows';
import { focusProgramWindow } from './use-panel-windows';
import { readerPoint, readerTitle, readerWindowSize } from './reader-windows';

export type Reader = { id: string; title: string; popup: PanelWindow };

type Options = {
  setError: (text: string) => void;
  // The window that shows the Item Preview, when it is not the main window.
  previewWindow: () => Window | null;
};

function itemSlot(): { width: number; height: number } | null {
  const box = document.querySelector('[data-slot="item"]')?.getBoundingClientRect();
  return box ? { width: Math.round(box.width), height: Math.round(box.height) } : null;
}

export function useReaderWindows({ setError, previewWindow }: Options) {
  const [readers, setReaders] = useState<Reader[]>([]);
  const latest = useRef(readers);
  latest.current = readers;
  const opening = useRef(new Set<string>());

  const close = useCallback(
    async (label: string) => {
      const reader = latest.current.find((candidate) => candidate.popup.label === label);
      latest.current = latest.current.filter((candidate) => candidate.popup.label !== label);
      setReaders(latest.current);
      if (nativeWindows) await invoke('dismiss_floating', { label }).catch((failure) => setError(errorText(failure)));
      else if (reader && !reader.popup.view.closed) reader.popup.view.close();
    },
    [setError],
  );

  const pin = useCallback(
    async (id: string, name: string, point?: [number, number]) => {
      const open = latest.current.find((reader) => reader.id === id);
      if (open) {
        await focusProgramWindow(open.popup).catch((failure) => setError(errorText(failure)));
        return;
      }
      if (opening.current.has(id)) return;
      opening.current.add(id);
      const uuid = crypto.randomUUID();
      const label = `reader-${uuid}`;
      const title = readerTitle(name);
      const [width, height] = readerWindowSize(itemSlot());
      const [x, y] = point ?? readerPoint(previewWindow() ?? window);
      try {
        // A browser places and sizes the pop-up itself; the desktop program does it natively.
        const features = nativeWindows ? undefined : `popup,width=${width},height=${height},left=${x},top=${y}`;
        const view = window.open(`/panel.html?reader=${uuid}`, label, features);
        if (!view) throw new Error('The desktop could not open this window.');
        const popup = await preparePanelWindow(view, label, 'item', title);
        if (nativeWindows) await invoke('show_floating', { label, title, size: [width, height], point: [x, y] });
        latest.current = [...latest.current, { id, title, popup }];
        setReaders(latest.current);
      } catch (failure) {
        if (nativeWindows) await invoke('dismiss_floating', { label }).catch(() => {});
        setError(errorText(failure));
      } finally {
        opening.current.delete(id);
      }
    },
    [setError, previewWindow],
  );

  // A reader closed by its own window frame leaves the page's state; styles follow the main page.
  useEffect(() => {
    if (readers.length === 0) return;
    const stops = readers.map((reader) => {
      const onHide = () => {
        if (latest.current.some((candidate) => candidate.popup.label === reader.popup.label))
          void close(reader.popup.label);
      };
      reader.popup.view.addEventListener('pagehide', onHide);
      return () => reader.popup.view.removeEventListener('pagehide', onHide);
    });
    const observer = new MutationObserver(() => readers.forEach((reader) => mirrorStyles(reader.popup.doc)));
    observer.observe(document.head, { childList: true, subtree: true, characterData: true });
    observer.observe(document.documentElement, { attributes: true });
    return () => {
      stops.forEach((stop) => stop());
      observer.disconnect();
    };
  }, [readers, close]);

  // The desktop's close button on a reader window asks for it to be docked.
  useEffect(() => {
    if (!nativeWindows) return;
    let live = true;
    let stop: (() => void) | null = null;
    listen<string>(backEndEvents.dockPopup, ({ payload }) => {
      if (latest.current.some((reader) => reader.popup.label === payload)) void close(payload);
    }).then(
      (unlisten) => (live ? (stop = unlisten) : unlisten()),
      (failure) => setError(errorText(failure)),
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [close, setError]);

  return { readers, pin, close };
}

// A reader window's content: the pinned preview under its own header.
export function ReaderPortal({
  reader,
  onClose,
  children,
}: {
  reader: Reader;
  onClose: () => void;
  children: ReactNode;
}) {
  useEffect(() => {
    reader.popup.doc.title = reader.title;
  }, [reader]);
  return createPortal(
    <section className="pane-frame reader-frame" aria-label="Pinned Item Preview">
      <header className="pane-header">
        <h2 className="pane-title bar-label">Pinned Item Preview</h2>
        <div className="pane-actions">
          <button
            type="button"
            className="pane-close bar-icon"
            aria-label="Close pinned preview"
            title="Close pinned preview"
            onClick={onClose}
          >
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      </header>
      <div className="pane-body">{children}</div>
    </section>,
    reader.popup.mount,
  );
}
