import { describe, expect, it } from 'vitest';
import { clickRow, draggedRecords, noSelection, toggleRow, withoutIds, type RowSelection } from './selection';

const visible = ['a', 'b', 'c', 'd'];
const selected = (ids: string[], anchor: string | null): RowSelection => ({ ids: new Set(ids), anchor });
const plain = { shift: false, toggle: false };

describe('clickRow', () => {
  it.each([
    ['plain click opens and anchors the row, ticking nothing', selected(['a', 'b'], 'a'), 'c', plain, [[], 'c', true]],
    [
      'shift without anchor selects and opens the row',
      noSelection,
      'c',
      { shift: true, toggle: false },
      [['c'], 'c', true],
    ],
    [
      'shift selects the range upwards',
      selected(['d'], 'd'),
      'b',
      { shift: true, toggle: false },
      [['b', 'c', 'd'], 'd', false],
    ],
    [
      'shift with a hidden anchor acts as a plain click',
      selected(['z'], 'z'),
      'b',
      { shift: true, toggle: false },
      [['b'], 'b', true],
    ],
    ['toggle adds', selected(['a'], 'a'), 'c', { shift: false, toggle: true }, [['a', 'c'], 'c', false]],
    ['toggle removes', selected(['a', 'c'], 'a'), 'a', { shift: false, toggle: true }, [['c'], 'a', false]],
  ] as const)('%s', (_name, before, id, keys, [ids, anchor, open]) => {
    const result = clickRow(before, id, visible, keys);
    expect([[...result.selection.ids].sort(), result.selection.anchor, result.open]).toEqual([ids, anchor, open]);
  });
});

describe('selection helpers', () => {
  it('toggles through the check box', () => expect([...toggleRow(noSelection, 'b').ids]).toEqual(['b']));
  it('drops deleted ids and their anchor', () =>
    expect(withoutIds(selected(['a', 'b'], 'a'), ['a'])).toEqual(selected(['b'], null)));
  it.each([
    ['a selected row drags the selection in list order', selected(['c', 'a'], 'c'), 'c', ['a', 'c']],
    ['an unselected row drags itself', selected(['c', 'a'], 'c'), 'b', ['b']],
  ])('%s', (_name, selection, id, records) => expect(draggedRecords(selection, id, visible)).toEqual(records));
});
