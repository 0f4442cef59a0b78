import { describe, expect, it } from 'vitest';
import { chooseLabel, dockRequest, focusWindow, paneWindowSize, tiledMainPane } from './panel-windows';

describe('pane window rules', () => {
  it('labels a pane window after the first pane whose label is free', () => {
    expect(chooseLabel('chat', new Set())).toBe('pane-chat');
    expect(chooseLabel('chat', new Set(['pane-chat']))).toBe('pane-canvas');
    expect(
      chooseLabel(
        'item',
        new Set(['pane-canvas', 'pane-item', 'pane-chat', 'pane-deliverables', 'pane-visualization']),
      ),
    ).toBeNull();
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

describe('focusing a window of the program', () => {
  const windowOf = () => ({
    focused: 0,
    focus() {
      this.focused += 1;
    },
  });

  it.each([
    ['a pane window', { label: 'pane-chat' }, 'pane-chat', 'panel'],
    ['the main window', null, 'main', 'main'],
  ] as const)('focuses %s and tells the desktop its label', async (_, target, label, focused) => {
    const panel = windowOf();
    const main = windowOf();
    const told: string[] = [];
    await focusWindow(
      target ? { ...target, view: panel as unknown as Window } : null,
      async (name) => told.push(name),
      main as unknown as Window,
    );
    expect(told).toEqual([label]);
    expect([panel.focused, main.focused]).toEqual(focused === 'panel' ? [1, 0] : [0, 1]);
  });
});
