// Find in PDF over the text index: matching lines in page and line order, and the status text.
import { hasLines, type Box, type PdfPageText } from './pdf-text';

export type Match = { page: number; line: number; box: Box };

export function normalise(text: string): string {
  return text.replace(/\s+/g, ' ').trim().toLowerCase();
}

export function findMatches(pages: ReadonlyMap<number, PdfPageText>, query: string): Match[] {
  const wanted = normalise(query);
  if (!wanted) return [];
  const matches: Match[] = [];
  for (const number of [...pages.keys()].sort((a, b) => a - b)) {
    pages.get(number)!.lines.forEach((line, index) => {
      if (normalise(line.text).includes(wanted)) matches.push({ page: number, line: index, box: line.box });
    });
  }
  return matches;
}

// The next chosen match: forward from none is the first, backward from none the last, both cyclic.
export function stepMatch(chosen: number | null, count: number, backward: boolean): number | null {
  if (count === 0) return null;
  if (chosen === null) return backward ? count - 1 : 0;
  return (chosen + (backward ? count - 1 : 1)) % count;
}

export function findStatus(
  pages: ReadonlyMap<number, PdfPageText>,
  complete: boolean,
  matches: number,
  chosen: number | null,
): string {
  if (!hasLines(pages)) return 'No indexed text';
  if (matches === 0) return complete ? 'No matches' : 'No matches in indexed pages';
  if (chosen !== null) return `${chosen + 1} of ${matches}`;
  return `${matches} matching ${matches === 1 ? 'line' : 'lines'}`;
}
