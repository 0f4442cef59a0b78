// Keeps a popup inside what shows of its pane: one that opens above its anchor (bottom: 100% of its
// positioned parent, the composer) lies over the anchor where the room above is too short, no taller
// than the room, so its own buttons stay in sight; one that opens under its anchor from the anchor's
// left edge moves left as far as it would run past the pane's right edge.
import { useLayoutEffect, type RefObject } from 'react';

// The part of the window that the element's clipping or scrolling ancestors let show.
function shownRange(element: Element): { top: number; bottom: number; left: number; right: number } {
  let [top, bottom, left, right] = [0, window.innerHeight, 0, window.innerWidth];
  for (let parent = element.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
    const style = getComputedStyle(parent);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const box = parent.getBoundingClientRect();
    top = Math.max(top, box.top);
    bottom = Math.min(bottom, box.bottom);
    left = Math.max(left, box.left);
    right = Math.min(right, box.right);
  }
  return { top, bottom, left, right };
}

// Places the popup again whenever its anchor, its own size or the window changes, or anything scrolls.
function follow(popup: HTMLElement, anchor: HTMLElement, place: () => void): () => void {
  place();
  const sizes = new ResizeObserver(place);
  sizes.observe(anchor);
  sizes.observe(popup);
  window.addEventListener('resize', place);
  document.addEventListener('scroll', place, true);
  return () => {
    sizes.disconnect();
    window.removeEventListener('resize', place);
    document.removeEventListener('scroll', place, true);
  };
}

export function usePopupInPane(popup: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const element = popup.current;
    const anchor = element?.offsetParent;
    if (!element || !(anchor instanceof HTMLElement)) return;
    return follow(element, anchor, () => {
      element.style.bottom = '';
      element.style.maxHeight = '';
      const shown = shownRange(anchor);
      const frame = anchor.getBoundingClientRect();
      const above = frame.top - shown.top;
      if (element.getBoundingClientRect().height <= above + 1) return;
      const bottom = Math.min(frame.bottom, shown.bottom);
      element.style.bottom = `${frame.bottom - bottom}px`;
      element.style.maxHeight = `${Math.max(0, bottom - shown.top)}px`;
    });
  }, [popup]);
}

export function usePopupAcrossPane(popup: RefObject<HTMLElement | null>, open: boolean): void {
  useLayoutEffect(() => {
    const element = popup.current;
    const anchor = element?.offsetParent;
    if (!open || !element || !(anchor instanceof HTMLElement)) return;
    return follow(element, anchor, () => {
      element.style.left = '';
      const shown = shownRange(anchor);
      const box = element.getBoundingClientRect();
      const past = Math.min(box.right - shown.right, box.left - shown.left);
      if (past > 0) element.style.left = `${box.left - anchor.getBoundingClientRect().left - past}px`;
    });
  }, [popup, open]);
}
