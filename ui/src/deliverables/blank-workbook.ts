// The body of a new sheet that starts without a workbook: one empty sheet of 200 rows and 26 columns.

export function blankWorkbook(id: string, name: string): string {
  return JSON.stringify({
    id,
    name,
    appVersion: '',
    locale: 'enUS',
    styles: {},
    sheetOrder: ['sheet1'],
    sheets: { sheet1: { id: 'sheet1', name: 'Sheet1', rowCount: 200, columnCount: 26, cellData: {} } },
  });
}

export const deliverableTypes = ['Note', 'Insight', 'Report', 'HTML', 'Sheet'] as const;
export type DeliverableType = (typeof deliverableTypes)[number];

// Sub-folders of a top folder as the catalogue lists them: sorted, with their depth below it.
export function subFolders(
  directories: readonly string[],
  top: string,
): { path: string; name: string; depth: number }[] {
  return directories
    .filter((path) => path.startsWith(`${top}/`))
    .map((path) => path.slice(top.length + 1))
    .sort()
    .map((path) => ({ path, name: path.split('/').pop() ?? path, depth: path.split('/').length }));
}

export function folderIndent(depth: number): number {
  return 8 + 10 * Math.min(6, depth);
}
