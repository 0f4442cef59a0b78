// The Data Canvas's minimum height, measured in the page: what its header and controls take above
// its board, map or chart, plus the height that view asks for (its data-view-minimum attribute).
import { useLayoutEffect, useState } from 'react';
import { paneMinimum } from './pane-fit';

// The height a board or map of the canvas keeps at the least, not counting its controls.
export const canvasViewMinimum = 300;

// The height the canvas needs, or null while it shows no such view. `arrangement` names the shown
// panes and the space they share: the most the view has needed is kept until it changes, since a
// fit that widens the canvas shortens its controls, and taking that back at once would narrow it
// again.
export function useCanvasMinimum(host: HTMLElement, arrangement: string): number | null {
  const [height, setHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    let view: HTMLElement | null = null;
    let most = 0;
    const sizes = new ResizeObserver(() => measure());
    const measure = () => {
      const found = host.querySelector<HTMLElement>('[data-view-minimum]');
      if (found !== view) {
        if (view) sizes.unobserve(view);
        view = found;
        most = 0;
        if (found) sizes.observe(found);
      }
      const frame = host.getBoundingClientRect();
      const box = found?.getBoundingClientRect();
      // Folded, hidden or narrower than a fitted canvas (a split still taking its share), the
      // canvas tells nothing about its controls.
      if (!found || !box || box.height < 1 || frame.height < 1 || frame.width < paneMinimum.canvas.width - 1) {
        if (!found) setHeight(null);
        return;
      }
      // What lies below the view (a legend, a key) gives way first; a pixel more covers the splits' rounding.
      const needed = Math.ceil(box.top - frame.top + Number(found.dataset.viewMinimum)) + 1;
      most = Math.max(most, needed);
      setHeight(most);
    };
    const changes = new MutationObserver(measure);
    changes.observe(host, { childList: true, subtree: true });
    sizes.observe(host);
    measure();
    return () => {
      sizes.disconnect();
      changes.disconnect();
    };
  }, [host, arrangement]);
  return height;
}
