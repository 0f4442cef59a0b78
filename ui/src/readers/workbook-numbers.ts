// How a workbook's numbers reach the grid: read to the 15 significant digits a spreadsheet keeps, with
// the sheet's own number format where a cell has one, and a General number too wide for its column
// rounded to the decimals that fit, as a spreadsheet's General format does, rather than turned into
// E notation by the grid.

// The grid's default column, one digit of its default 11 pt font, and the room it keeps beside a number
// (the cell padding and one reserve digit).
export const defaultColumnPixels = 88;
const digitPixels = 8.2;
const cellAllowance = 12;

// A spreadsheet keeps 15 significant digits, so 20400.000000000004 written by a program reads 20400.
export function sheetPrecision(value: number): number {
  return Number.isFinite(value) ? Number(value.toPrecision(15)) : value;
}

// A column width saved in the file, in digit widths, as the grid's pixels.
export function columnPixels(characters: number): number {
  return Math.round(characters * digitPixels + cellAllowance);
}

// The format a cell is drawn with: its own, or for a General number that would not fit, a rounding one;
// null leaves the grid's General display alone.
export function numberPattern(value: number, ownFormat: string | undefined, columnWidth: number): string | null {
  if (ownFormat && ownFormat !== 'General') return ownFormat;
  const text = String(value);
  const room = Math.floor((columnWidth - cellAllowance) / digitPixels);
  if (!Number.isFinite(value) || /e/i.test(text) || text.length <= room) return null;
  const whole = String(Math.trunc(Math.abs(value))).length + (value < 0 ? 1 : 0);
  if (whole > room) return null;
  const decimals = room - whole - 1;
  if (decimals < 1 || Number.isInteger(Number(value.toFixed(decimals)))) return '0';
  return `0.${'#'.repeat(decimals)}`;
}
