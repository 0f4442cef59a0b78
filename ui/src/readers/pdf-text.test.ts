import { describe, expect, it } from 'vitest';
import { findMatches, findStatus, stepMatch } from './pdf-find';
import { emptyIndex, indexStatus, nativeLines, type PdfPageText, type TextRun } from './pdf-text';

const viewport = [1, 0, 0, -1, 0, 792];
const run = (str: string, x: number, y: number, width: number, hasEOL = false): TextRun => ({
  str,
  transform: [12, 0, 0, 12, x, y],
  width,
  hasEOL,
});

describe('nativeLines', () => {
  it('boxes a run from its descent to above its ascent, as fractions of the page', () => {
    const [line] = nativeLines([run('Grid', 72, 700, 100)], viewport, 612, 792);
    expect(line.text).toBe('Grid');
    const expected = [72 / 612, 81.2 / 792, 100 / 612, 13.8 / 792];
    line.box.forEach((value, index) => expect(value).toBeCloseTo(expected[index], 9));
  });

  it.each<[string, TextRun[], string[]]>([
    [
      'runs join until one ends the line',
      [run('Load', 72, 700, 30), run('factor', 110, 700, 40, true), run('Next', 72, 680, 30)],
      ['Load factor', 'Next'],
    ],
    [
      'empty runs are skipped but still end a line',
      [run('One', 72, 700, 30), run(' ', 0, 0, 0, true), run('Two', 72, 680, 30)],
      ['One', 'Two'],
    ],
    ['a zero-width run adds nothing', [run('Gone', 72, 700, 0, true)], []],
    ['no runs, no lines', [], []],
  ])('%s', (_name, runs, texts) => {
    expect(nativeLines(runs, viewport, 612, 792).map((line) => line.text)).toEqual(texts);
  });

  it('clamps a box running off the page', () => {
    const [line] = nativeLines([run('Edge', 600, 790, 200)], viewport, 612, 792);
    expect(line.box[0] + line.box[2]).toBeLessThanOrEqual(1);
    expect(line.box[1]).toBe(0);
  });
});

const page = (number: number, ...texts: string[]): [number, PdfPageText] => [
  number,
  { number, method: 'native', lines: texts.map((text, index) => ({ text, box: [0, index / 10, 0.5, 0.05] })) },
];

describe('Find in PDF', () => {
  const pages = new Map([page(2, 'Net  Transfer   Capacity', 'other'), page(1, 'net transfer'), page(3)]);

  it('matches lines after collapsing white space and case, ordered by page then line', () => {
    expect(findMatches(pages, '  NET transfer ').map((match) => [match.page, match.line])).toEqual([
      [1, 0],
      [2, 0],
    ]);
    expect(findMatches(pages, '   ')).toEqual([]);
  });

  it.each([
    [null, 3, false, 0],
    [null, 3, true, 2],
    [2, 3, false, 0],
    [0, 3, true, 2],
    [null, 0, false, null],
  ])('from %s of %i, backward %s, goes to %s', (chosen, count, backward, next) => {
    expect(stepMatch(chosen, count, backward)).toBe(next);
  });

  it.each([
    [new Map([page(1)]), true, 0, null, 'No indexed text'],
    [pages, true, 0, null, 'No matches'],
    [pages, false, 0, null, 'No matches in indexed pages'],
    [pages, true, 1, null, '1 matching line'],
    [pages, true, 2, null, '2 matching lines'],
    [pages, true, 2, 1, '2 of 2'],
  ])('status %#', (indexed, complete, matches, chosen, text) => {
    expect(findStatus(indexed, complete, matches, chosen)).toBe(text);
  });
});

describe('indexStatus', () => {
  const two = new Map([page(1, 'a'), page(2)]);
  it.each([
    [{ ...emptyIndex }, 2, 'Loading text index…', ''],
    [{ ...emptyIndex, ready: true, pages: new Map([page(1, 'a')]) }, 2, '1 of 2 pages indexed', ''],
    [{ ...emptyIndex, ready: true, running: true, pages: two }, 2, '2 of 2 pages indexed', ''],
    [{ ...emptyIndex, ready: true, pages: two }, 2, 'Text index complete', ''],
    [{ ...emptyIndex, ready: true, pages: new Map([page(1)]) }, 1, 'No text found', ''],
    [
      { ...emptyIndex, ready: true, pages: new Map([page(1)]), failures: new Map([[3, 'x']]) },
      3,
      '1 of 3 pages indexed · 1 page failed',
      'Pages 3',
    ],
    [
      {
        ...emptyIndex,
        ready: true,
        pages: new Map(),
        failures: new Map([
          [2, 'x'],
          [1, 'y'],
        ]),
      },
      2,
      '0 of 2 pages indexed · 2 pages failed',
      'Pages 1, 2',
    ],
  ])('%#', (state, count, text, title) => {
    expect(indexStatus(state, count)).toEqual({ text, title });
  });
});
