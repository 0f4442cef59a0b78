// A deliverable dragged from the Deliverables list, in the main window and every pane window: the
// roots are marked while it is dragged, a pane that takes it is marked while it is over it, and a
// drop hands the item id to the workspace root.
import { useEffect, useRef } from 'react';
import type { Pane } from '../layout/panes';
import { panes } from '../layout/panes';
import { carriesDeliverable, deliverableType, takesDeliverable } from '../deliverables/deliverable-drop';

type Options = {
  views: Window[];
  busy: boolean;
  onDrop: (id: string, onto: Pane) => void;
};

const types = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []);

function frameUnder(event: DragEvent): { pane: Pane | null; frame: Element | null } {
  const target = event.target as Element | null;
  if (typeof target?.closest !== 'function') return { pane: null, frame: null };
  const host = target.closest<HTMLElement>('[data-panel-content]');
  const pane = panes.find((candidate) => candidate === host?.dataset.panelContent) ?? null;
  return { pane, frame: host?.querySelector('.pane-frame') ?? null };
}

export function useDeliverableDrop({ views, busy, onDrop }: Options): void {
  const latest = useRef({ busy, onDrop });
  latest.current = { busy, onDrop };
  const marked = useRef<Element | null>(null);

  useEffect(() => {
    const mark = (frame: Element | null) => {
      if (marked.current === frame) return;
      marked.current?.removeAttribute('data-deliverable-target');
      frame?.setAttribute('data-deliverable-target', 'true');
      marked.current = frame;
    };
    const clear = () => {
      mark(null);
      for (const view of views) view.document.documentElement.removeAttribute('data-deliverable-dragging');
    };
    const onStart = (event: DragEvent) => {
      if (!carriesDeliverable(types(event))) return;
      for (const view of views) view.document.documentElement.setAttribute('data-deliverable-dragging', 'true');
    };
    const onOver = (event: DragEvent) => {
      const { pane, frame } = frameUnder(event);
      if (!takesDeliverable(pane, types(event))) return mark(null);
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
      mark(frame);
    };
    const onLeave = (event: DragEvent) => {
      const next = event.relatedTarget as Node | null;
      if (marked.current && !(next && marked.current.contains(next))) mark(null);
    };
    const onDropEvent = (event: DragEvent) => {
      const { pane } = frameUnder(event);
      if (!pane || !takesDeliverable(pane, types(event))) return;
      event.preventDefault();
      const id = event.dataTransfer?.getData(deliverableType) ?? '';
      clear();
      if (id && !latest.current.busy) latest.current.onDrop(id, pane);
    };
    const handlers: [string, (event: never) => void][] = [
      ['dragstart', onStart],
      ['dragover', onOver],
      ['dragleave', onLeave],
      ['drop', onDropEvent],
      ['dragend', clear],
    ];
    // The list sets the drag's data in its own handler, so the start is read after it, not before.
    for (const view of views)
      for (const [type, handler] of handlers)
        view.addEventListener(type, handler as EventListener, type !== 'dragstart');
    return () => {
      clear();
      for (const view of views)
        for (const [type, handler] of handlers)
          view.removeEventListener(type, handler as EventListener, type !== 'dragstart');
    };
  }, [views]);
}
