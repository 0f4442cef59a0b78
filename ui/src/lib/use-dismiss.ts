// How every popup of the page closes besides its own buttons: on Escape, on a press outside it and
// its opener, and when the focus moves elsewhere (Control-K to the search, another menu opening).
import { useEffect, useRef, type RefObject } from 'react';

// `parts` are the popup and whatever belongs with it (its opener, the field it completes): a press
// or focus inside any of them keeps it open.
export function useDismiss(open: boolean, parts: readonly RefObject<Element | null>[], close: () => void): void {
  const latest = useRef({ parts, close });
  latest.current = { parts, close };
  useEffect(() => {
    if (!open) return;
    const inside = (target: EventTarget | null) =>
      target instanceof Node && latest.current.parts.some((part) => part.current?.contains(target));
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) latest.current.close();
    };
    const onAway = (event: Event) => {
      if (!inside(event.target)) latest.current.close();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onAway, true);
    document.addEventListener('focusin', onAway);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onAway, true);
      document.removeEventListener('focusin', onAway);
    };
  }, [open]);
}
