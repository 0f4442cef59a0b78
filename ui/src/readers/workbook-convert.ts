// Turns an XLSX or CSV original into the spreadsheet engine's workbook record. Runs inside the
// conversion worker; nothing here touches the page.
import ExcelJS from 'exceljs';
import Papa from 'papaparse';
import { columnPixels, defaultColumnPixels, numberPattern, sheetPrecision } from './workbook-numbers';

export type CellData = { v?: string | number | boolean; f?: string; t?: 1 | 2 | 3; s?: string };
export type SheetData = {
  id: string;
  name: string;
  rowCount: number;
  columnCount: number;
  cellData: Record<number, Record<number, CellData>>;
  columnData: Record<number, { w: number }>;
};
export type CellStyle = { n: { pattern: string } };
export type WorkbookSnapshot = {
  id: string;
  name: string;
  appVersion: string;
  locale: string;
  styles: Record<string, CellStyle>;
  sheetOrder: string[];
  sheets: Record<string, SheetData>;
};

// Sheets show at least this much grid around their data.
const minRows = 100;
const minColumns = 26;

function cell(value: string | number | boolean): CellData {
  if (typeof value === 'number') return { v: value, t: 2 };
  if (typeof value === 'boolean') return { v: value, t: 3 };
  return { v: value, t: 1 };
}

function sheet(
  id: string,
  name: string,
  rows: Map<number, Map<number, CellData>>,
  columnData: SheetData['columnData'] = {},
): SheetData {
  let lastRow = -1;
  let lastColumn = -1;
  const cellData: SheetData['cellData'] = {};
  for (const [row, cells] of rows) {
    if (cells.size === 0) continue;
    cellData[row] = Object.fromEntries(cells);
    lastRow = Math.max(lastRow, row);
    for (const column of cells.keys()) lastColumn = Math.max(lastColumn, column);
  }
  return {
    id,
    name,
    rowCount: Math.max(minRows, lastRow + 1),
    columnCount: Math.max(minColumns, lastColumn + 1),
    cellData,
    columnData,
  };
}

function workbook(
  id: string,
  name: string,
  sheets: SheetData[],
  styles: WorkbookSnapshot['styles'] = {},
): WorkbookSnapshot {
  if (sheets.length === 0) throw new Error('No worksheets found');
  return {
    id,
    name,
    appVersion: '',
    locale: 'enUS',
    styles,
    sheetOrder: sheets.map((entry) => entry.id),
    sheets: Object.fromEntries(sheets.map((entry) => [entry.id, entry])),
  };
}

// Comma-separated rows, empty lines skipped, all into one sheet.
export function csvWorkbook(text: string, id: string, name: string): WorkbookSnapshot {
  const parsed = Papa.parse<string[]>(text, { delimiter: ',', skipEmptyLines: 'greedy' });
  const rows = new Map<number, Map<number, CellData>>();
  parsed.data.forEach((fields, row) => {
    const cells = new Map<number, CellData>();
    fields.forEach((field, column) => {
      if (field !== '') cells.set(column, cell(field));
    });
    rows.set(row, cells);
  });
  return workbook(id, name, parsed.data.length > 0 ? [sheet('sheet1', 'Sheet1', rows)] : []);
}

function cellFromXlsx(value: ExcelJS.CellValue): CellData | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean') return cell(value);
  if (value instanceof Date) return cell(value.toISOString().replace('T00:00:00.000Z', '').replace('.000Z', 'Z'));
  if ('formula' in value || 'sharedFormula' in value) {
    const formula = 'formula' in value ? value.formula : undefined;
    const result = value.result;
    const shown = result === undefined || result === null || typeof result === 'object' ? {} : cell(result);
    return formula ? { ...shown, f: `=${formula}` } : shown;
  }
  if ('richText' in value) return cell(value.richText.map((run) => run.text).join(''));
  if ('hyperlink' in value) return cell(typeof value.text === 'string' ? value.text : value.hyperlink);
  if ('error' in value) return cell(value.error);
  return null;
}

// Numbers keep a spreadsheet's precision and are drawn with the cell's format, or rounded to fit.
function withNumberFormat(
  converted: CellData,
  ownFormat: string | undefined,
  columnWidth: number,
  styleOf: (pattern: string) => string,
): CellData {
  if (typeof converted.v !== 'number') return converted;
  const v = sheetPrecision(converted.v);
  const pattern = numberPattern(v, ownFormat, columnWidth);
  return pattern ? { ...converted, v, s: styleOf(pattern) } : { ...converted, v };
}

export async function xlsxWorkbook(bytes: ArrayBuffer, id: string, name: string): Promise<WorkbookSnapshot> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes);
  const sheets: SheetData[] = [];
  const styles: WorkbookSnapshot['styles'] = {};
  const styleIds = new Map<string, string>();
  const styleOf = (pattern: string) => {
    let styleId = styleIds.get(pattern);
    if (!styleId) {
      styleId = `number${styleIds.size + 1}`;
      styleIds.set(pattern, styleId);
      styles[styleId] = { n: { pattern } };
    }
    return styleId;
  };
  book.eachSheet((worksheet, index) => {
    const rows = new Map<number, Map<number, CellData>>();
    const columnData: SheetData['columnData'] = {};
    worksheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
      const cells = new Map<number, CellData>();
      row.eachCell({ includeEmpty: false }, (entry, columnNumber) => {
        const saved = worksheet.getColumn(columnNumber).width;
        if (saved) columnData[columnNumber - 1] = { w: columnPixels(saved) };
        const converted = cellFromXlsx(entry.value);
        if (converted)
          cells.set(
            columnNumber - 1,
            withNumberFormat(converted, entry.numFmt, columnData[columnNumber - 1]?.w ?? defaultColumnPixels, styleOf),
          );
      });
      rows.set(rowNumber - 1, cells);
    });
    sheets.push(sheet(`sheet${index}`, worksheet.name, rows, columnData));
  });
  return workbook(id, name, sheets, styles);
}
