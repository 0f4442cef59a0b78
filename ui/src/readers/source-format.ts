// Which viewer shows an item's original: chosen from the item's format and the file's media type.

export type SourceViewer =
  { kind: 'pdf' } | { kind: 'workbook'; csv: boolean } | { kind: 'text'; markdown: boolean } | { kind: 'none' };

const textFormats = new Set(['TXT', 'MD', 'MDX', 'MARKDOWN', 'TSV', 'JSON', 'LOG']);
const markdownFormats = new Set(['MD', 'MDX', 'MARKDOWN']);

export function viewerFor(format: string, type: string): SourceViewer {
  const name = format.toUpperCase();
  if (name === 'PDF' || type === 'application/pdf') return { kind: 'pdf' };
  if (name === 'XLSX' || name === 'CSV') return { kind: 'workbook', csv: name === 'CSV' };
  if (textFormats.has(name) || type.startsWith('text/')) return { kind: 'text', markdown: markdownFormats.has(name) };
  return { kind: 'none' };
}

// Text originals are shown up to this many bytes.
export const textPreviewLimit = 2_097_152;

export const sourceTexts = {
  opening: 'Opening source…',
  openingPdf: 'Opening PDF…',
  openingWorkbook: 'Opening workbook…',
  openingText: 'Opening text…',
  truncated: 'Showing the first 2 MiB.',
  storageFailed: 'Local file storage could not be opened.',
  unavailable: 'Original file unavailable in this workspace.',
  textFailed: 'The original text could not be read.',
  noPreview: 'This file format has no original preview.',
  pdfFailed: 'The original PDF could not be opened.',
  workbookFailed: 'The original workbook could not be opened.',
  sheetFailed: 'This sheet could not be read as a workbook.',
} as const;
