import { describe, expect, it } from 'vitest';
import { viewerFor } from './source-format';

describe('viewerFor', () => {
  it.each([
    ['PDF', '', { kind: 'pdf' }],
    ['DOCX', 'application/pdf', { kind: 'pdf' }],
    ['XLSX', '', { kind: 'workbook', csv: false }],
    ['CSV', 'text/csv', { kind: 'workbook', csv: true }],
    ['MD', '', { kind: 'text', markdown: true }],
    ['markdown', '', { kind: 'text', markdown: true }],
    ['JSON', '', { kind: 'text', markdown: false }],
    ['HTML', 'text/html', { kind: 'text', markdown: false }],
    ['XLS', 'application/vnd.ms-excel', { kind: 'none' }],
    ['DOCX', '', { kind: 'none' }],
  ])('%s of type "%s"', (format, type, expected) => {
    expect(viewerFor(format, type)).toEqual(expected);
  });
});
