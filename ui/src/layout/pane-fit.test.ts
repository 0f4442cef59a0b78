import { describe, expect, it } from 'vitest';
import { fitPanes, minimumSize, paneMinimum } from './pane-fit';
import { panes, type Pane } from './panes';
import { fittedShare } from './split-limits';
import { arrangementTree, isSplit, leaves, withVisualization, type LayoutNode } from './tree';

const order = ['canvas', 'item', 'chat'] as const;
const showing = (...names: Pane[]) =>
  Object.fromEntries(panes.map((pane) => [pane, names.includes(pane)])) as Record<Pane, boolean>;
const right = withVisualization(arrangementTree('right', [...order]));
// The workspace's split area in a window of that size: less the app bar, footer and padding.
const space = (width: number, height: number) => ({ width: width - 12, height: height - 89 });

// Every side-by-side split gives each side at least its minimum width, and every stacked one its height.
function widthOf(
  node: LayoutNode,
  width: number,
  folded: readonly Pane[],
  into: Record<string, number> = {},
): Record<string, number> {
  if (!isSplit(node)) {
    into[node] = width;
    return into;
  }
  if (node.axis === 'vertical') {
    widthOf(node.first, width, folded, into);
    widthOf(node.second, width, folded, into);
    return into;
  }
  const share = fittedShare(node.percent, node, width, folded);
  widthOf(node.first, ((width - 4) * share) / 100, folded, into);
  widthOf(node.second, ((width - 4) * (100 - share)) / 100, folded, into);
  return into;
}

describe('fitting the panes to the window', () => {
  it('leaves the three default panes side by side at 1440 x 900, each at least its minimum width', () => {
    const fitted = fitPanes(right, showing('canvas', 'item', 'chat'), space(1440, 900), []);
    expect(fitted.folded).toEqual([]);
    const widths = widthOf(fitted.tree!, space(1440, 900).width, []);
    for (const pane of ['canvas', 'item', 'chat'] as const)
      expect(widths[pane]).toBeGreaterThanOrEqual(paneMinimum[pane].width - 1);
  });

  it('keeps all five panes usable at 1440 x 900 instead of squeezing the Item Preview', () => {
    const fitted = fitPanes(right, showing(...panes), space(1440, 900), []);
    expect(minimumSize(fitted.tree!, fitted.folded).width).toBeLessThanOrEqual(space(1440, 900).width);
    const widths = widthOf(fitted.tree!, space(1440, 900).width, fitted.folded);
    for (const pane of panes)
      if (!fitted.folded.includes(pane)) expect(widths[pane], pane).toBeGreaterThanOrEqual(paneMinimum[pane].width - 1);
  });

  it.each([
    ['four panes', showing('canvas', 'chat', 'deliverables', 'visualization')],
    ['five panes', showing(...panes)],
  ])('at 1000 x 700 with %s stacks what does not fit across and folds the least recently used', (_, shown) => {
    const fitted = fitPanes(right, shown, space(1000, 700), ['canvas', 'item', 'chat']);
    const size = minimumSize(fitted.tree!, fitted.folded);
    expect(size.width).toBeLessThanOrEqual(space(1000, 700).width);
    expect(size.height).toBeLessThanOrEqual(space(1000, 700).height);
    // The Data Canvas, used last, keeps its room; only panes used longer ago fold.
    expect(fitted.folded).not.toContain('canvas');
    const widths = widthOf(fitted.tree!, space(1000, 700).width, fitted.folded);
    expect(widths.canvas).toBeGreaterThanOrEqual(paneMinimum.canvas.width - 1);
    expect(leaves(fitted.tree!).sort()).toEqual(panes.filter((pane) => shown[pane]).sort());
  });

  it('opens a folded pane once it is used, folding another in its place', () => {
    const shown = showing(...panes);
    const first = fitPanes(right, shown, space(1000, 700), ['canvas', 'item', 'chat']);
    const again = fitPanes(right, shown, space(1000, 700), [first.folded[0], 'canvas', 'item', 'chat']);
    expect(first.folded.length).toBeGreaterThan(0);
    expect(again.folded).not.toContain(first.folded[0]);
  });

  it('stacks the Item Preview over the Deliverables with room for each', () => {
    const fitted = fitPanes(right, showing('item', 'deliverables'), space(1000, 700), []);
    expect(fitted).toEqual({
      tree: { split: 'documents', axis: 'vertical', percent: 63, first: 'item', second: 'deliverables' },
      folded: [],
    });
    expect(fittedShare(10, fitted.tree as never, space(1000, 700).height, [])).toBeGreaterThanOrEqual(
      (paneMinimum.item.height / (space(1000, 700).height - 4)) * 100,
    );
  });

  it('folds the panes used last after the Data Canvas, and the canvas after every other, however small the window', () => {
    expect(fitPanes(right, showing('canvas', 'chat'), { width: 300, height: 200 }, ['canvas', 'chat']).folded).toEqual([
      'chat',
    ]);
    expect(fitPanes(right, showing('canvas', 'chat'), { width: 300, height: 200 }, ['chat']).folded).toEqual([
      'canvas',
    ]);
    expect(
      fitPanes(right, showing('canvas', 'item', 'chat', 'deliverables'), { width: 300, height: 200 }, ['item', 'chat'])
        .folded,
    ).toEqual(['deliverables', 'canvas', 'chat']);
    expect(
      fitPanes(right, showing('canvas', 'item', 'chat', 'deliverables'), { width: 300, height: 200 }, [
        'item',
        'canvas',
      ]).folded,
    ).toEqual(['chat', 'deliverables', 'canvas']);
  });

  // The canvas as the page measures it at 1000 x 700: its controls and a board of 300 px.
  const measured = { ...paneMinimum, canvas: { width: 560, height: 461 } };
  const root = { width: 988, height: 558 };

  it('folds a pane with nothing to show first, and keeps it folded unless it was used last', () => {
    const roomy = fitPanes(right, showing(...panes), space(1440, 900), ['canvas', 'item', 'chat'], {
      empty: ['visualization'],
    });
    expect(roomy.folded).toEqual(['visualization']);
    expect(
      fitPanes(right, showing(...panes), space(1440, 900), ['visualization', 'canvas'], { empty: ['visualization'] })
        .folded,
    ).toEqual([]);
    // Short of room, the empty pane goes before panes with content used longer ago.
    const tight = fitPanes(
      right,
      showing(...panes),
      root,
      ['canvas', 'deliverables', 'item', 'chat', 'visualization'],
      { minimum: measured, empty: ['visualization'] },
    );
    expect(tight.folded[0]).toBe('visualization');
    expect(tight.folded).not.toContain('canvas');
    // Used a moment ago, an empty pane still folds before the canvas, and only once.
    const shortly = fitPanes(right, showing(...panes), root, ['chat', 'visualization', 'canvas'], {
      minimum: measured,
      empty: ['visualization'],
    });
    expect(shortly.folded).toEqual(['visualization', 'deliverables', 'item', 'canvas']);
    expect(minimumSize(tight.tree!, tight.folded, measured).height).toBeLessThanOrEqual(root.height);
  });

  it('keeps the Data Canvas its measured height with every pane shown at 1000 x 700, the panes beside it open', () => {
    const fitted = fitPanes(
      right,
      showing(...panes),
      root,
      ['canvas', 'item', 'deliverables', 'chat', 'visualization'],
      { minimum: measured },
    );
    expect(fitted.folded.sort()).toEqual(['chat', 'visualization']);
    expect(minimumSize(fitted.tree!, fitted.folded, measured).height).toBeLessThanOrEqual(root.height);
  });

  it('lines the folded headers up in one row where the window is too short for them one above the other', () => {
    // A three-line bar over the panes (a failed refresh) leaves the canvas and one row of headers.
    const short = { width: 988, height: 510 };
    const fitted = fitPanes(right, showing(...panes), short, ['canvas'], { minimum: measured });
    expect(fitted.folded.sort()).toEqual(['chat', 'visualization']);
    expect(fitted.tree).toMatchObject({
      axis: 'vertical',
      first: { split: 'board', first: 'canvas' },
      second: { axis: 'horizontal', first: 'chat', second: 'visualization' },
    });
    expect(minimumSize(fitted.tree!, fitted.folded, measured).height).toBeLessThanOrEqual(short.height);
    // Too narrow for the row, the headers stay one above the other.
    const narrow = fitPanes(right, showing(...panes), { width: 400, height: 700 }, ['canvas'], { minimum: measured });
    expect(JSON.stringify(narrow.tree)).not.toContain('"axis":"horizontal"');
  });

  it('sets a stacked pair side by side when it is too tall for both and wide enough', () => {
    const column = {
      split: 'column',
      axis: 'vertical' as const,
      percent: 50,
      first: 'canvas' as const,
      second: 'item' as const,
    };
    const fitted = fitPanes(column, showing('canvas', 'item'), root, ['canvas'], { minimum: measured });
    expect(fitted).toEqual({ tree: { ...column, split: 'columnSide', axis: 'horizontal' }, folded: [] });
    // Tall enough, it stays stacked; too narrow as well, the least recently used folds instead.
    expect(
      fitPanes(column, showing('canvas', 'item'), { width: 988, height: 800 }, ['canvas'], { minimum: measured }).tree,
    ).toEqual(column);
    expect(
      fitPanes(column, showing('canvas', 'item'), { width: 700, height: 558 }, ['canvas'], { minimum: measured })
        .folded,
    ).toEqual(['item']);
  });
});
