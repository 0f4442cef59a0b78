import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { csvWorkbook, xlsxWorkbook } from './workbook-convert';
import { defaultColumnPixels, numberPattern } from './workbook-numbers';

const fixture = (name: string) => readFileSync(join(import.meta.dirname, '..', '..', 'e2e', 'fixtures', name));
const buffer = (bytes: Buffer) =>
  bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;

describe('csvWorkbook', () => {
  it('puts comma-separated rows into one sheet, skipping empty lines', () => {
    const book = csvWorkbook('Zone,Price\nDE-LU,84.2\n\n"PL, east",97.5\n', 'disk-item-a', 'Prices');
    expect(book).toMatchObject({ id: 'disk-item-a', name: 'Prices', locale: 'enUS', sheetOrder: ['sheet1'] });
    const cells = book.sheets.sheet1.cellData;
    expect(cells[0][1]).toEqual({ v: 'Price', t: 1 });
    expect(cells[2][0]).toEqual({ v: 'PL, east', t: 1 });
    expect(Object.keys(cells)).toEqual(['0', '1', '2']);
  });

  it.each(['', '\n\n\r\n\n'])('fails on %j with the fixed text', (text) => {
    expect(() => csvWorkbook(text, 'a', 'b')).toThrow('No worksheets found');
  });
});

describe('xlsxWorkbook', () => {
  it('keeps every sheet in order with values and formulas', async () => {
    const book = await xlsxWorkbook(buffer(fixture('flows.xlsx')), 'disk-item-b', 'Flows');
    expect(book.sheetOrder).toHaveLength(2);
    const [flows, notes] = book.sheetOrder.map((id) => book.sheets[id]);
    expect(flows.name).toBe('Flows');
    expect(flows.cellData[1][1]).toEqual({ v: 3000, t: 2 });
    expect(flows.cellData[1][3]).toEqual({ v: 2260, t: 2, f: '=C2+C3' });
    expect(notes.cellData[0][0]).toEqual({ v: 'Hourly means, January', t: 1 });
  });

  it('reads numbers to a spreadsheet’s precision and draws them with the sheet’s formats or rounded to fit their column', async () => {
    const book = await xlsxWorkbook(buffer(fixture('volumes.xlsx')), 'disk-item-v', 'Volumes');
    const volumes = book.sheets[book.sheetOrder[0]];
    const [noisy, long, formatted, share] = [0, 1, 2, 3].map((column) => volumes.cellData[1][column]);
    const patternOf = (cell: { s?: string }) => (cell.s ? book.styles[cell.s].n.pattern : null);
    expect(noisy).toEqual({ v: 20400, t: 2 });
    expect([long.v, patternOf(long)]).toEqual([20412.3456789, '0.###']);
    expect([formatted.v, patternOf(formatted)]).toEqual([1234567.891, '#,##0.00']);
    expect([share.v, patternOf(share)]).toEqual([0.25, '0%']);
    expect(volumes.columnData).toEqual({ 2: { w: 127 } });
  });

  it('rejects a damaged file', async () => {
    await expect(xlsxWorkbook(buffer(fixture('damaged.xlsx')), 'a', 'b')).rejects.toThrow();
  });
});

describe('numberPattern', () => {
  it.each([
    ['a number that fits', 20400, undefined, null],
    ['a long decimal', 20412.3456789, undefined, '0.###'],
    ['a negative long decimal', -20412.3456789, undefined, '0.##'],
    ['decimals that round away', 20412.0000001, undefined, '0'],
    ['a whole part wider than the column', 123456789012.5, undefined, null],
    ['a number already in E notation', 1e-7, undefined, null],
    ['the cell’s own format', 1.5, '0.00', '0.00'],
    ['General spelled out', 20412.3456789, 'General', '0.###'],
  ])('%s', (_, value, own, pattern) => {
    expect(numberPattern(value, own, defaultColumnPixels)).toBe(pattern);
  });
});
