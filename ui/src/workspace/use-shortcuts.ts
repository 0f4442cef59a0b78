// The main window's keyboard shortcuts: "/" and Command-K or Control-K focus the search field,
// Escape leaves the expanded canvas, and outside desktop mode Command-, or Control-, opens the settings.
// Command-K or Control-K and Escape work in every pane window too.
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

function searchOrLeave(event: KeyboardEvent, shortcuts: Shortcuts): boolean {
  if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'k') {
    event.preventDefault();
    shortcuts.revealCanvas();
    shortcuts.focusSearch();
    return true;
  }
  if (event.key === 'Escape' && shortcuts.leaveExpanded) {
    shortcuts.leaveExpanded();
    return true;
  }
  return false;
}

export function useShortcuts(shortcuts: Shortcuts, paneWindows: readonly Window[]): void {
  const latest = useRef(shortcuts);
  latest.current = shortcuts;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!event.defaultPrevented) searchOrLeave(event, latest.current);
    };
    for (const view of paneWindows) view.addEventListener('keydown', onKey);
    return () => {
      for (const view of paneWindows) view.removeEventListener('keydown', onKey);
    };
  }, [paneWindows]);

  useEffect(() => {
    // Runs in the capture phase, so that "/" reaches the search before any view claims it.
    const onSlash = (event: KeyboardEvent) => {
      if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey || event.defaultPrevented) return;
      if (modalOpen() || typing(event.target)) return;
      event.preventDefault();
      latest.current.focusSearch();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || searchOrLeave(event, latest.current)) return;
      if (
        (event.ctrlKey || event.metaKey) &&
        !event.altKey &&
        !event.shiftKey &&
        event.key === ',' &&
        latest.current.openSettings
      ) {
        event.preventDefault();
        latest.current.openSettings();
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
