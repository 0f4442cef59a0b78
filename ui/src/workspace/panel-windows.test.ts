import { describe, expect, it } from 'vitest';
import { chooseLabel, paneWindowSize, tiledMainPane } from './panel-windows';

describe('pane window rules', () => {
  it('labels a pane window after the first pane whose label is free', () => {
    expect(chooseLabel('chat', new Set())).toBe('pane-chat');
    expect(chooseLabel('chat', new Set(['pane-chat']))).toBe('pane-canvas');
    expect(chooseLabel('item', new Set(['pane-canvas', 'pane-item', 'pane-chat', 'pane-deliverables', 'pane-visualization']))).toBeNull();
  });

  it('sizes a pane window from its slot, else 480 by 420', () => {
    expect(paneWindowSize({ width: 300, height: 200 })).toEqual([300, 200]);
    expect(paneWindowSize({ width: 0, height: 0 })).toEqual([480, 420]);
    expect(paneWindowSize(null)).toEqual([480, 420]);
  });

  it('keeps the first visible pane other than the Item Preview in the main window', () => {
    expect(tiledMainPane(['item', 'chat', 'deliverables'])).toBe('chat');
    expect(tiledMainPane(['canvas', 'item'])).toBe('canvas');
    expect(tiledMainPane(['item'])).toBeNull();
  });
});
