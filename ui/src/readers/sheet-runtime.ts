// The spreadsheet runtime chunk: loaded directly by the main window, and by each panel window through
// its own `quillonLoadSheet`, so every window runs its own copy of the engine.
import './sheet-runtime.css';
import { renderWorkbook, type SheetRenderer } from './univer-sheet';

export type { SheetRenderer };

export function sheetRenderer(): SheetRenderer {
  return renderWorkbook;
}
