// The main window's keyboard shortcuts: "/" and Command-K or Control-K focus the search field,
// Escape leaves the expanded canvas, and outside desktop mode Command-, or Control-, opens the settings.
import { useEffect, useRef } from 'react';

type Shortcuts = {
  // Outside desktop mode Command-, or Control-, opens the settings (the desktop has its menu item).
  openSettings: (() => void) | null;
  focusSearch: () => void;
  revealCanvas: () => void;
  leaveExpanded: (() => void) | null;
};

function typing(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

function modalOpen(): boolean {
  return document.querySelector('dialog[open], [role="dialog"][aria-modal="true"], [role="alertdialog"]') !== null;
}

export function useShortcuts(shortcuts: Shortcuts): void {
  const latest = useRef(shortcuts);
  latest.current = shortcuts;

  useEffect(() => {
    // Runs in the capture phase, so that "/" reaches the search before any view claims it.
    const onSlash = (event: KeyboardEvent) => {
      if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey || event.defaultPrevented) return;
      if (modalOpen() || typing(event.target)) return;
      event.preventDefault();
      latest.current.focusSearch();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        latest.current.revealCanvas();
        latest.current.focusSearch();
      } else if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key === ',' && latest.current.openSettings) {
        event.preventDefault();
        latest.current.openSettings();
      } else if (event.key === 'Escape' && latest.current.leaveExpanded) {
        latest.current.leaveExpanded();
      }
    };
    window.addEventListener('keydown', onSlash, true);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onSlash, true);
      window.removeEventListener('keydown', onKey);
    };
  }, []);
}
