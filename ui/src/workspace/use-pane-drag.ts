// Dragging a pane by its header in the main window or a pane window: the drop zone under the pointer
// is marked while dragging; on release the back end says which window is under the pointer, and the
// pane moves beside its target, docks back, or opens in a window of its own there.
import { useEffect, useRef } from 'react';
import { invoke } from '../bridge/bridge';
import { errorText } from '../lib/errors';
import { panes, type Pane } from '../layout/panes';
import { dropZone, type DropZone } from '../layout/tree';
import {
  dropOutcome,
  mainPoint,
  noDragTargets,
  paneMove,
  pastThreshold,
  releaseFraction,
  startsPaneDrag,
  type DropPoint,
} from './pane-drag';
import type { PanelWindows } from './use-panel-windows';

type Options = {
  windows: PanelWindows;
  move: (moved: Pane, target: Pane, zone: DropZone) => void;
  setError: (text: string) => void;
  // Opens a record, Shift-dragged out of every window, in a reader window at the release point.
  floatRecord: (id: string, point: [number, number]) => void;
};

type Target = { pane: Pane; zone: DropZone; frame: Element };

type Drag = {
  pane: Pane | null;
  // A record dragged with Shift instead of a pane.
  record: string | null;
  origin: string;
  view: Window;
  pointer: number;
  start: [number, number];
  handle: Element;
  active: boolean;
  target: Target | null;
};

const isPane = (value: string | undefined): value is Pane => panes.includes(value as Pane);

// The pane under a point of a document other than `dragged`, with the zone the point falls in.
function paneAt(doc: Document, x: number, y: number, dragged: Pane): Target | null {
  const host = doc.elementFromPoint(x, y)?.closest<HTMLElement>('[data-panel-content]');
  const pane = host?.dataset.panelContent;
  const frame = host?.querySelector('.pane-frame');
  if (!isPane(pane) || pane === dragged || !frame) return null;
  const box = frame.getBoundingClientRect();
  if (box.width <= 0 || box.height <= 0) return null;
  return { pane, zone: dropZone((x - box.left) / box.width, (y - box.top) / box.height), frame };
}

export function usePaneDrag({ windows, move, setError, floatRecord }: Options): void {
  const latest = useRef({ windows, move, setError, floatRecord });
  latest.current = { windows, move, setError, floatRecord };
  const drag = useRef<Drag | null>(null);
  const { popups } = windows;

  useEffect(() => {
    const views: { label: string; view: Window }[] = [
      { label: 'main', view: window },
      ...popups.map(({ label, view }) => ({ label, view })),
    ];
    const roots = () => views.map(({ view }) => view.document.documentElement);

    const mark = (target: Target | null) => {
      const now = drag.current;
      if (!now) return;
      if (now.target?.frame !== target?.frame || now.target?.zone !== target?.zone) {
        now.target?.frame.removeAttribute('data-swap-target');
        target?.frame.setAttribute('data-swap-target', target.zone);
      }
      now.target = target;
    };

    const end = () => {
      const now = drag.current;
      drag.current = null;
      if (!now) return;
      now.target?.frame.removeAttribute('data-swap-target');
      for (const root of roots()) root.removeAttribute('data-panel-dragging');
      if (now.handle.hasPointerCapture?.(now.pointer)) now.handle.releasePointerCapture(now.pointer);
    };

    // The pane docks first when it comes from a pane window, then moves beside its target.
    const settle = async (pane: Pane, target: Target | null) => {
      const { windows: current, move: moveNow } = latest.current;
      const label = current.labels[pane];
      const step = paneMove(pane, target?.pane ?? null, target?.zone ?? null, label !== undefined, current.tiled);
      if (step.dock && label) await current.dock(label);
      if (step.move && target) moveNow(pane, target.pane, target.zone);
    };

    const dropRecord = async (done: Drag, record: string, x: number, y: number) => {
      const fraction = releaseFraction(x, y, done.view.innerWidth, done.view.innerHeight);
      const outcome = dropOutcome(
        await invoke<DropPoint>('panel_drop_point', { origin: done.origin, fraction }),
        done.origin,
      );
      if (outcome.kind === 'float') latest.current.floatRecord(record, outcome.point);
    };

    const drop = async (done: Drag, x: number, y: number) => {
      const { windows: current, setError: report } = latest.current;
      if (done.record !== null) {
        await dropRecord(done, done.record, x, y).catch((failure) => report(errorText(failure)));
        return;
      }
      if (done.pane === null) return;
      const here = paneAt(done.view.document, x, y, done.pane);
      if (!current.available) return settle(done.pane, here);
      try {
        const fraction = releaseFraction(x, y, done.view.innerWidth, done.view.innerHeight);
        const reply = await invoke<DropPoint>('panel_drop_point', { origin: done.origin, fraction });
        const outcome = dropOutcome(reply, done.origin);
        if (outcome.kind === 'float') await current.float(done.pane, outcome.point);
        else if (outcome.kind === 'here') await settle(done.pane, here);
        else if (outcome.kind === 'main') {
          const [mx, my] = mainPoint(outcome.fraction, window.innerWidth, window.innerHeight);
          await settle(done.pane, paneAt(document, mx, my, done.pane));
        }
      } catch (failure) {
        report(errorText(failure));
      }
    };

    const stopClick = (event: Event) => {
      event.preventDefault();
      event.stopPropagation();
    };

    const listeners = views.map(({ label, view }) => {
      const onDown = (event: PointerEvent) => {
        const target = event.target as Element | null;
        if (drag.current || typeof target?.closest !== 'function') return;
        const { busy: windowsBusy, available } = latest.current.windows;
        const record =
          event.shiftKey && available ? target.closest<HTMLElement>('[data-record], [data-reader-tab]') : null;
        if (record && event.button === 0 && !windowsBusy) {
          const id = record.dataset.record ?? record.dataset.readerTab ?? '';
          if (id)
            drag.current = {
              pane: null,
              record: id,
              origin: label,
              view,
              pointer: event.pointerId,
              start: [event.clientX, event.clientY],
              handle: record,
              active: false,
              target: null,
            };
          return;
        }
        const handle = target.closest('[data-panel-header], [data-panel-drag-region]');
        const pane = handle?.closest<HTMLElement>('[data-panel-content]')?.dataset.panelContent;
        const { busy, tiled } = latest.current.windows;
        if (!handle || !isPane(pane)) return;
        if (
          !startsPaneDrag({
            button: event.button,
            busy,
            tiled,
            onHandle: true,
            onControl: target.closest(noDragTargets) !== null,
          })
        )
          return;
        drag.current = {
          pane,
          record: null,
          origin: label,
          view,
          pointer: event.pointerId,
          start: [event.clientX, event.clientY],
          handle,
          active: false,
          target: null,
        };
      };
      const onMove = (event: PointerEvent) => {
        const now = drag.current;
        if (!now || now.view !== view || now.pointer !== event.pointerId) return;
        if (!now.active) {
          if (!pastThreshold(event.clientX - now.start[0], event.clientY - now.start[1])) return;
          now.active = true;
          // Keeps the release coming here when the pointer leaves the window.
          now.handle.setPointerCapture?.(event.pointerId);
          for (const root of roots()) root.setAttribute('data-panel-dragging', 'true');
        }
        event.preventDefault();
        if (now.pane !== null) mark(paneAt(view.document, event.clientX, event.clientY, now.pane));
      };
      const onUp = (event: PointerEvent) => {
        const now = drag.current;
        if (!now || now.view !== view || now.pointer !== event.pointerId) return;
        end();
        if (!now.active) return;
        // The click that ends a drag is not a click on the header.
        view.addEventListener('click', stopClick, { capture: true, once: true });
        view.setTimeout(() => view.removeEventListener('click', stopClick, { capture: true }), 0);
        void drop(now, event.clientX, event.clientY);
      };
      const onCancel = (event: PointerEvent) => {
        if (drag.current?.view === view && drag.current.pointer === event.pointerId) end();
      };
      const onKey = (event: KeyboardEvent) => {
        if (event.key === 'Escape' && drag.current?.view === view) {
          if (drag.current.active) event.preventDefault();
          end();
        }
      };
      const handlers: [string, (event: never) => void][] = [
        ['pointerdown', onDown],
        ['pointermove', onMove],
        ['pointerup', onUp],
        ['pointercancel', onCancel],
        ['keydown', onKey],
      ];
      for (const [type, handler] of handlers) view.addEventListener(type, handler as EventListener, true);
      return () => {
        for (const [type, handler] of handlers) view.removeEventListener(type, handler as EventListener, true);
      };
    });
    return () => {
      end();
      listeners.forEach((stop) => stop());
    };
  }, [popups]);
}
