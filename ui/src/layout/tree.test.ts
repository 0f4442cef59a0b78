import { describe, expect, it } from 'vitest';
import {
  arrangementTree,
  dropZone,
  movePane,
  sizeKey,
  treeInForce,
  validTree,
  withVisualization,
  type LayoutNode,
  type Split,
} from './tree';
import { panes } from './panes';

const order = ['canvas', 'item', 'chat'] as const;

describe('layout tree', () => {
  it('moves Agent above Item Preview in the three-column arrangement', () => {
    const moved = movePane(treeInForce(undefined, 'right', [...order]), 'chat', 'item', 'above');
    expect(moved).toEqual({
      split: 'visualWidth',
      axis: 'horizontal',
      percent: 63,
      first: {
        split: 'board',
        axis: 'horizontal',
        percent: 62,
        first: 'canvas',
        second: {
          split: 'documents',
          axis: 'vertical',
          percent: 63,
          first: { split: 'edge1', axis: 'vertical', percent: 50, first: 'chat', second: 'item' },
          second: 'deliverables',
        },
      },
      second: 'visualization',
    });
    expect(validTree(moved, panes)).toBe(true);
  });

  it('puts the moved pane second for below and right, and swaps on swap', () => {
    const tree = arrangementTree('grid', [...order]);
    const below = movePane(tree, 'canvas', 'chat', 'below') as Split;
    expect(JSON.stringify(below)).toContain(
      '{"split":"edge1","axis":"vertical","percent":50,"first":"chat","second":"canvas"}',
    );
    const swapped = movePane(tree, 'canvas', 'chat', 'swap');
    expect(JSON.stringify(swapped)).toBe(
      JSON.stringify(tree).replace('"canvas"', '"X"').replace('"chat"', '"canvas"').replace('"X"', '"chat"'),
    );
    expect(movePane(tree, 'item', 'item', 'left')).toBe(tree);
  });

  it('keys the size of a moved-pane split by its axis and leaves', () => {
    expect(sizeKey({ split: 'edge2', axis: 'vertical', percent: 50, first: 'item', second: 'chat' })).toBe(
      'vertical-item-chat',
    );
    expect(sizeKey({ split: 'board', axis: 'vertical', percent: 50, first: 'item', second: 'chat' })).toBe('board');
  });

  it.each([
    [0.5, 0.5, 'swap'],
    [0.1, 0.5, 'left'],
    [0.5, 0.9, 'below'],
    [0.5, 0.05, 'above'],
    [0.95, 0.5, 'right'],
  ] as const)('drop point (%s, %s) is %s', (x, y, zone) => {
    expect(dropZone(x, y)).toBe(zone);
  });

  it('wraps a four-pane tree in a Visualization column with a free name', () => {
    const taken: LayoutNode = {
      split: 'visualWidth',
      axis: 'horizontal',
      percent: 50,
      first: arrangementTree('right', [...order]),
      second: 'deliverables',
    };
    // not a valid layout, only a tree whose name is taken
    const wrapped = withVisualization(taken) as Split;
    expect(wrapped.split).toBe('visualWidth1');
    expect(wrapped.second).toBe('visualization');
  });

  it.each([
    ['a split percent of 90', { split: 'a', axis: 'horizontal', percent: 90, first: 'canvas', second: 'item' }],
    ['a pane twice', { split: 'a', axis: 'horizontal', percent: 50, first: 'canvas', second: 'canvas' }],
    [
      'a repeated split name',
      {
        split: 'a',
        axis: 'horizontal',
        percent: 50,
        first: 'canvas',
        second: { split: 'a', axis: 'vertical', percent: 50, first: 'item', second: 'chat' },
      },
    ],
    ['a bad axis', { split: 'a', axis: 'diagonal', percent: 50, first: 'canvas', second: 'item' }],
    ['a name with a dash', { split: 'a-b', axis: 'vertical', percent: 50, first: 'canvas', second: 'item' }],
  ])('refuses a tree with %s', (_name, tree) => {
    expect(validTree(tree, ['canvas', 'item'])).toBe(false);
  });

  it('refuses a tree that lacks a required pane', () => {
    expect(
      validTree({ split: 'a', axis: 'vertical', percent: 50, first: 'canvas', second: 'item' }, [
        'canvas',
        'item',
        'chat',
      ]),
    ).toBe(false);
  });
});
