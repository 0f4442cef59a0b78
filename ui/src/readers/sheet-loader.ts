// The sheet runtime of a window: imported directly in the main window, asked of a panel window
// through its `quillonLoadSheet`, waiting for "quillon-sheet-loader" when that is not there yet.
import { windowEvents } from '../registers/window-events';
import type { SheetRenderer } from './sheet-runtime';

type RuntimeModule = { sheetRenderer: () => SheetRenderer };

const loaded = new WeakMap<Window, Promise<SheetRenderer>>();

function panelLoader(view: Window): Promise<RuntimeModule> {
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const load = view.quillonLoadSheet;
      if (typeof load !== 'function') return false;
      view.removeEventListener(windowEvents.sheetLoader, onReady);
      load().then((module) => resolve(module as RuntimeModule), reject);
      return true;
    };
    const onReady = () => {
      attempt();
    };
    view.addEventListener(windowEvents.sheetLoader, onReady);
    attempt();
  });
}

// A failed load is kept as the window's runtime error.
export function loadSheetRuntime(view: Window): Promise<SheetRenderer> {
  let runtime = loaded.get(view);
  if (!runtime) {
    const main = typeof window !== 'undefined' && view === window;
    const module: Promise<RuntimeModule> = main ? import('./sheet-runtime') : panelLoader(view);
    runtime = module.then((found) => found.sheetRenderer());
    loaded.set(view, runtime);
  }
  return runtime;
}
