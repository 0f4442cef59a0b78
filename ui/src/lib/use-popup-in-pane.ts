// Keeps a popup that opens above its anchor (bottom: 100% of its positioned parent, the composer)
// inside what shows of its pane: where the room above is too short it lies over the anchor instead,
// no taller than the room, so its own buttons stay in sight.
import { useLayoutEffect, type RefObject } from 'react';

// The part of the window that the element's clipping or scrolling ancestors let show.
function shownRange(element: Element): { top: number; bottom: number } {
  let top = 0;
  let bottom = window.innerHeight;
  for (let parent = element.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
    const style = getComputedStyle(parent);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const box = parent.getBoundingClientRect();
    top = Math.max(top, box.top);
    bottom = Math.min(bottom, box.bottom);
  }
  return { top, bottom };
}

export function usePopupInPane(popup: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const element = popup.current;
    const anchor = element?.offsetParent;
    if (!element || !(anchor instanceof HTMLElement)) return;
    const place = () => {
      element.style.bottom = '';
      element.style.maxHeight = '';
      const shown = shownRange(anchor);
      const frame = anchor.getBoundingClientRect();
      const above = frame.top - shown.top;
      if (element.getBoundingClientRect().height <= above + 1) return;
      const bottom = Math.min(frame.bottom, shown.bottom);
      element.style.bottom = `${frame.bottom - bottom}px`;
      element.style.maxHeight = `${Math.max(0, bottom - shown.top)}px`;
    };
    place();
    const sizes = new ResizeObserver(place);
    sizes.observe(anchor);
    window.addEventListener('resize', place);
    document.addEventListener('scroll', place, true);
    return () => {
      sizes.disconnect();
      window.removeEventListener('resize', place);
      document.removeEventListener('scroll', place, true);
    };
  }, [popup]);
}
