import { describe, expect, it } from 'vitest';
import { arrangementHidden, isSinglePane, only, singlePaneShown, toggleDisabled } from './pane-modes';

const all = { canvas: true, item: true, chat: true, deliverables: true, visualization: true };

describe('pane modes', () => {
  it('hides only Visualization for the four-panel grid, then both for three columns', () => {
    const grid = arrangementHidden('grid', ['deliverables', 'visualization', 'chat']);
    expect(grid).toEqual(['visualization']);
    expect(arrangementHidden('right', grid)).toEqual(['visualization', 'deliverables']);
  });

  it('uses one pane on a narrow desktop window only for the sidebar and column arrangements', () => {
    expect(isSinglePane(true, false, true, 'right')).toBe(true);
    expect(isSinglePane(true, false, true, 'grid')).toBe(false);
    expect(isSinglePane(true, false, false, 'grid')).toBe(true);
    expect(isSinglePane(false, false, true, 'right')).toBe(false);
    expect(isSinglePane(true, true, false, 'right')).toBe(false);
  });

  it('falls back to the canvas when the Item Preview has nothing to show', () => {
    expect(singlePaneShown('item', false)).toBe('canvas');
    expect(singlePaneShown('item', true)).toBe('item');
    expect(singlePaneShown('chat', false)).toBe('chat');
  });

  it('disables the toggle of an unavailable pane and of the only pane shown', () => {
    expect(toggleDisabled('item', { ...all, item: false }, all)).toBe(true);
    expect(toggleDisabled('canvas', all, only('canvas'))).toBe(true);
    expect(toggleDisabled('chat', all, only('canvas'))).toBe(false);
    expect(toggleDisabled('canvas', all, all)).toBe(false);
  });

  it('disables the toggle of the last shown pane left in the main window, not of the panes in windows', () => {
    const shown = { ...only('canvas'), chat: true, deliverables: true };
    const away = { ...only('chat'), deliverables: true };
    expect(toggleDisabled('canvas', all, shown, away)).toBe(true);
    expect(toggleDisabled('chat', all, shown, away)).toBe(false);
    expect(toggleDisabled('canvas', all, shown, only('chat'))).toBe(false);
    expect(toggleDisabled('item', all, shown, away)).toBe(false);
  });
});
