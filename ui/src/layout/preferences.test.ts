import { describe, expect, it } from 'vitest';
import {
  hidePane,
  migratePreferences,
  putInPlace,
  resizeSplit,
  serialisePreferences,
  togglePane,
  visibility,
  type Availability,
} from './preferences';
import { arrangementTree, movePane, treeInForce } from './tree';

const all: Availability = { canvas: true, item: true, chat: true, deliverables: true, visualization: true };

describe('pane preferences', () => {
  it('migrates a record without version: Deliverables and Visualization hidden, written as version 3', () => {
    const migrated = migratePreferences({ hidden: [], sizes: {} });
    expect(migrated).toEqual({
      version: 3,
      hidden: ['deliverables', 'visualization'],
      order: ['canvas', 'item', 'chat'],
      sizes: {},
    });
    expect(JSON.parse(serialisePreferences(migrated)).version).toBe(3);
    expect(migratePreferences({ version: 2, hidden: [], sizes: {} }).hidden).toEqual(['visualization']);
    expect(migratePreferences({ version: 3, hidden: [], sizes: {} }).hidden).toEqual([]);
  });

  it.each([
    ['no sizes', { version: 3, hidden: [] }],
    ['an unknown pane', { version: 3, hidden: ['sidebar'], sizes: {} }],
    ['a size above 100', { version: 3, hidden: [], sizes: { board: 140 } }],
    ['a repeated main pane', { version: 3, hidden: [], sizes: {}, order: ['canvas', 'canvas', 'chat'] }],
    ['not an object', 'stack'],
    ['nothing stored', undefined],
  ])('gives the defaults for a record with %s', (_name, stored) => {
    expect(migratePreferences(stored)).toEqual({
      version: 3,
      hidden: ['deliverables', 'visualization'],
      order: ['canvas', 'item', 'chat'],
      sizes: {},
    });
  });

  it('drops an invalid tree but keeps the rest, and adds the Visualization column to a four-pane tree', () => {
    const bad = { split: 'x', axis: 'horizontal', percent: 90, first: 'canvas', second: 'item' };
    expect(migratePreferences({ version: 3, hidden: ['chat'], sizes: { board: 40 }, tree: bad })).toEqual({
      version: 3,
      hidden: ['chat'],
      order: ['canvas', 'item', 'chat'],
      sizes: { board: 40 },
    });
    const four = arrangementTree('grid', ['canvas', 'item', 'chat']);
    expect(migratePreferences({ version: 3, hidden: [], sizes: {}, tree: four }).tree).toEqual(
      treeInForce(four, 'right', ['canvas', 'item', 'chat']),
    );
  });

  it('shows the first available pane when everything is hidden, and toggling it hides it for real', () => {
    const preferences = {
      ...migratePreferences(undefined),
      hidden: ['canvas', 'item', 'chat', 'deliverables', 'visualization'] as never,
    };
    const available = { ...all, canvas: false };
    const { visible, fallback } = visibility(preferences, available);
    expect(fallback).toBe('item');
    expect(visible.item).toBe(true);
    expect(togglePane(preferences, available, 'item').hidden).toContain('item');
    expect(togglePane(migratePreferences(undefined), all, 'visualization').hidden).toEqual(['deliverables']);
  });

  it('hides a pane once: hiding it again leaves it hidden', () => {
    const once = hidePane(migratePreferences(undefined), 'chat');
    expect(once.hidden).toEqual(['deliverables', 'visualization', 'chat']);
    expect(hidePane(once, 'chat')).toBe(once);
  });

  it('rounds stored split sizes to two decimals', () => {
    expect(resizeSplit(migratePreferences(undefined), 'board', 33.33333).sizes).toEqual({ board: 33.33 });
  });

  it('puts a pane in the place of another, carrying sizes by position', () => {
    const order = ['canvas', 'item', 'chat'] as const;
    const inForce = movePane(treeInForce(undefined, 'right', [...order]), 'chat', 'item', 'above');
    const start = {
      ...migratePreferences(undefined),
      tree: inForce,
      sizes: { 'vertical-chat-item': 30, board: 55, elsewhere: 20 },
    };
    const next = putInPlace(start, inForce, 'visualization', 'chat', false);
    expect(JSON.stringify(next.tree)).toContain(
      '{"split":"edge1","axis":"vertical","percent":50,"first":"visualization","second":"item"}',
    );
    expect(JSON.stringify(next.tree)).toContain('"second":"chat"}');
    expect(next.sizes).toEqual({ 'vertical-visualization-item': 30, board: 55, elsewhere: 20 });
    expect(next.hidden).toEqual(['deliverables', 'chat']);
    expect(putInPlace(start, inForce, 'canvas', 'chat', true).hidden).toEqual(['deliverables', 'visualization']);
  });
});
