// Page texts of the PDF text index: their records as the back end keeps them, native lines built
// from pdf.js text items, and the index's status line.
import { z } from 'zod';

export type Box = [number, number, number, number];
export type PdfLine = { text: string; box: Box };
export type PdfPageText = { number: number; method: 'native' | 'ocr'; lines: PdfLine[] };

const box = z.tuple([z.number(), z.number(), z.number(), z.number()]);
export const pdfLine = z.object({ text: z.string(), box });
export const pdfPageText = z.object({
  number: z.number().int().min(1),
  method: z.enum(['native', 'ocr']),
  lines: z.array(pdfLine),
});
export const pdfTextReply = z.object({ pages: z.array(pdfPageText), nextAfter: z.number().int().nullish() });
export const recognizedLines = z.array(pdfLine);

// What the native grouping reads of a pdf.js text item.
export type TextRun = { str: string; transform: number[]; width: number; hasEOL?: boolean };

type Matrix = [number, number, number, number, number, number];

function multiply(a: readonly number[], b: readonly number[]): Matrix {
  return [
    a[0] * b[0] + a[2] * b[1],
    a[1] * b[0] + a[3] * b[1],
    a[0] * b[2] + a[2] * b[3],
    a[1] * b[2] + a[3] * b[3],
    a[0] * b[4] + a[2] * b[5] + a[4],
    a[1] * b[4] + a[3] * b[5] + a[5],
  ];
}

const unit = (value: number) => Math.min(1, Math.max(0, value));

// The box of one run on a page `width` × `height` (viewport at scale 1), as fractions of the page.
function runBox(run: TextRun, viewport: readonly number[], width: number, height: number, userUnit: number): Box {
  const m = multiply(viewport, run.transform);
  const length = Math.hypot(m[0], m[1]) || 1;
  const stretch = (run.width * userUnit) / length;
  const start = [m[4], m[5]];
  const end = [m[4] + m[0] * stretch, m[5] + m[1] * stretch];
  const points = [start, end].flatMap(([x, y]) => [
    [x - 0.25 * m[2], y - 0.25 * m[3]],
    [x + 0.9 * m[2], y + 0.9 * m[3]],
  ]);
  const xs = points.map(([x]) => unit(x / width));
  const ys = points.map(([, y]) => unit(y / height));
  const left = Math.min(...xs);
  const top = Math.min(...ys);
  return [left, top, Math.max(...xs) - left, Math.max(...ys) - top];
}

function unite(a: Box, b: Box): Box {
  const left = Math.min(a[0], b[0]);
  const top = Math.min(a[1], b[1]);
  return [left, top, Math.max(a[0] + a[2], b[0] + b[2]) - left, Math.max(a[1] + a[3], b[1] + b[3]) - top];
}

// Groups a page's text runs into lines: runs join the current line until one ends it.
export function nativeLines(
  runs: readonly TextRun[],
  viewport: readonly number[],
  width: number,
  height: number,
  userUnit = 1,
): PdfLine[] {
  const lines: PdfLine[] = [];
  let current: PdfLine | null = null;
  for (const run of runs) {
    if (run.str.trim() !== '') {
      const found = runBox(run, viewport, width, height, userUnit);
      if (found[2] > 0 && found[3] > 0) {
        current = current
          ? { text: `${current.text} ${run.str}`, box: unite(current.box, found) }
          : { text: run.str, box: found };
      }
    }
    if (run.hasEOL && current) {
      lines.push(current);
      current = null;
    }
  }
  if (current) lines.push(current);
  return lines;
}

export type IndexState = {
  pages: ReadonlyMap<number, PdfPageText>;
  ready: boolean;
  running: boolean;
  error: string;
  failures: ReadonlyMap<number, string>;
};

export const emptyIndex: IndexState = {
  pages: new Map(),
  ready: false,
  running: false,
  error: '',
  failures: new Map(),
};

export function hasLines(pages: ReadonlyMap<number, PdfPageText>): boolean {
  for (const page of pages.values()) if (page.lines.length > 0) return true;
  return false;
}

// The index's status line and, with failed pages, its tooltip.
export function indexStatus(state: IndexState, count: number): { text: string; title: string } {
  let text: string;
  if (!state.ready) text = 'Loading text index…';
  else if (state.running || state.pages.size < count) text = `${state.pages.size} of ${count} pages indexed`;
  else text = hasLines(state.pages) ? 'Text index complete' : 'No text found';
  const failed = [...state.failures.keys()].sort((a, b) => a - b);
  if (failed.length === 0) return { text, title: '' };
  return {
    text: `${text} · ${failed.length} ${failed.length === 1 ? 'page' : 'pages'} failed`,
    title: `Pages ${failed.join(', ')}`,
  };
}
