// The open state of a menu or popover that closes itself on Escape and on a press outside, closed too
// when the focus moves outside it (Control-K to the search, another popup opening), and its
// control's tooltip held back while it is open.
import { useCallback, useEffect, useId, useRef, useState } from 'react';

export type FocusClosing = {
  open: boolean;
  setOpen: (open: boolean) => void;
  // Spread on the trigger and on every popup of the menu (its submenus too): focus inside any of them
  // keeps the menu open.
  part: { 'data-popup-part': string };
  // The trigger's tooltip, absent while the menu is open so that it never lies over the menu.
  tooltip: (text: string) => string | undefined;
};

export function useFocusClosing(onOpenChange?: (open: boolean) => void): FocusClosing {
  const [open, setOpenState] = useState(false);
  const id = useId();
  const told = useRef(onOpenChange);
  told.current = onOpenChange;
  const setOpen = useCallback((next: boolean) => {
    setOpenState(next);
    told.current?.(next);
  }, []);
  useEffect(() => {
    if (!open) return;
    const onFocus = (event: FocusEvent) => {
      const target = event.target;
      if (!(target instanceof Element && target.closest(`[data-popup-part="${id}"]`))) setOpen(false);
    };
    document.addEventListener('focusin', onFocus);
    return () => document.removeEventListener('focusin', onFocus);
  }, [open, id, setOpen]);
  return { open, setOpen, part: { 'data-popup-part': id }, tooltip: (text) => (open ? undefined : text) };
}
