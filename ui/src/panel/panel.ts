// The panel page's one script. Pane and reader windows are filled by the main window; this page
// only offers the spreadsheet runtime, loaded on demand by the workbook view of the window showing it.
import { windowEvents } from '../registers/window-events';

declare global {
  interface Window {
    quillonLoadSheet?: () => Promise<unknown>;
  }
}

window.quillonLoadSheet = () => import('../readers/sheet-runtime');
window.dispatchEvent(new Event(windowEvents.sheetLoader));
