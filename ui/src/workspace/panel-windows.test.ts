import { describe, expect, it } from 'vitest';
import { chooseLabel, dockRequest, paneWindowSize, tiledMainPane } from './panel-windows';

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

  it.each([
    ['a pinned reader window while tiled', 'reader-0b8f5c1e-93d4-4b8e-9a43-3c5f0f6a2d11', true, { kind: 'ignore' }],
    ['a pinned reader window', 'reader-0b8f5c1e-93d4-4b8e-9a43-3c5f0f6a2d11', false, { kind: 'ignore' }],
    ['a pane window while tiled', 'pane-chat', true, { kind: 'hideAndDock', pane: 'chat' }],
    ['a pane window', 'pane-chat', false, { kind: 'dock' }],
    ['a pane window the page has not recorded', 'pane-item', false, { kind: 'dock' }],
  ] as const)('docks only a pane window on a close request: %s', (_, label, tiled, expected) => {
    expect(dockRequest(label, [{ label: 'pane-chat', pane: 'chat' }], tiled)).toEqual(expected);
  });
});
