// The spreadsheet runtime chunk of panel windows, with its own stylesheet. The workbook viewer
// registers its read-only sheet renderer here.
import './sheet-runtime.css';

export type SheetRenderer = (mount: HTMLElement, workbook: unknown) => () => void;

let renderer: SheetRenderer | null = null;

export function registerSheetRenderer(next: SheetRenderer): void {
  renderer = next;
}

export function sheetRenderer(): SheetRenderer | null {
  return renderer;
}
