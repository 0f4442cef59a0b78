import { describe, expect, it } from 'vitest';
import { blankWorkbook, folderIndent, subFolders } from './blank-workbook';

describe('blankWorkbook', () => {
  it('holds one empty sheet', () => {
    expect(JSON.parse(blankWorkbook('disk-item-1', 'Plan'))).toEqual({
      id: 'disk-item-1',
      name: 'Plan',
      appVersion: '',
      locale: 'enUS',
      styles: {},
      sheetOrder: ['sheet1'],
      sheets: { sheet1: { id: 'sheet1', name: 'Sheet1', rowCount: 200, columnCount: 26, cellData: {} } },
    });
  });
});

describe('catalogue folders', () => {
  it('lists the sub-folders of the top folder, sorted, with depth', () => {
    expect(subFolders(['Sources/a', 'Deliverables/z', 'Deliverables/a/b', 'Deliverables/a'], 'Deliverables')).toEqual([
      { path: 'a', name: 'a', depth: 1 },
      { path: 'a/b', name: 'b', depth: 2 },
      { path: 'z', name: 'z', depth: 1 },
    ]);
  });
  it.each([
    [0, 8],
    [1, 18],
    [6, 68],
    [9, 68],
  ])('indents depth %i by %i px', (depth, px) => expect(folderIndent(depth)).toBe(px));
});
