import { describe, expect, it } from 'vitest';
import {
  dropOutcome,
  mainPoint,
  paneMove,
  pastThreshold,
  releaseFraction,
  startsPaneDrag,
  type DropPoint,
} from './pane-drag';

const reply = (window: string | null, extra: Partial<DropPoint> = {}): DropPoint => ({
  x: 900,
  y: 400,
  window,
  main_fraction: [0.25, 0.75],
  ...extra,
});

describe('pane drag decisions', () => {
  it('starts only on a primary press on a handle, not on a control, not busy, not tiled', () => {
    const press = { button: 0, busy: false, tiled: false, onHandle: true, onControl: false };
    expect(startsPaneDrag(press)).toBe(true);
    for (const change of [{ button: 2 }, { busy: true }, { tiled: true }, { onHandle: false }, { onControl: true }]) {
      expect(startsPaneDrag({ ...press, ...change })).toBe(false);
    }
  });

  it('becomes a drag after 6 px of movement', () => {
    expect(pastThreshold(3, 4)).toBe(false);
    expect(pastThreshold(0, 6)).toBe(true);
    expect(pastThreshold(-5, -4)).toBe(true);
  });

  it('gives the release point as fractions of the window, zero for an empty window', () => {
    expect(releaseFraction(200, 150, 800, 600)).toEqual([0.25, 0.25]);
    expect(releaseFraction(10, 10, 0, 0)).toEqual([0, 0]);
  });

  it.each([
    [
      'outside every window opens a window at the screen point',
      reply(null),
      'main',
      { kind: 'float', point: [900, 400] },
    ],
    ['outside with no screen point does nothing', reply(null, { x: null }), 'main', { kind: 'none' }],
    ['over the window it started in', reply('main'), 'main', { kind: 'here' }],
    ['over its own pane window', reply('pane-chat'), 'pane-chat', { kind: 'here' }],
    ['from a pane window over the main window', reply('main'), 'pane-chat', { kind: 'main', fraction: [0.25, 0.75] }],
    [
      'over the main window without a fraction',
      reply('main', { main_fraction: [null, 0.5] }),
      'pane-chat',
      { kind: 'none' },
    ],
    ['over another pane window', reply('pane-item'), 'main', { kind: 'none' }],
    ['over a reader window', reply('reader-0b8f5c1e-93d4-4b8e-9a43-3c5f0f6a2d11'), 'pane-chat', { kind: 'none' }],
  ])('a drop %s', (_name, answer, origin, expected) => {
    expect(dropOutcome(answer, origin)).toEqual(expected);
  });

  it('translates a main-window fraction into its coordinates', () => {
    expect(mainPoint([0.25, 0.5], 1200, 800)).toEqual([300, 400]);
  });

  it.each([
    ['beside a pane in the main window', 'chat', 'canvas', 'left', false, false, { dock: false, move: true }],
    ['from a pane window', 'chat', 'canvas', 'swap', true, false, { dock: true, move: true }],
    ['while tiled', 'chat', 'canvas', 'below', true, true, { dock: false, move: false }],
    ['with no target', 'chat', null, null, true, false, { dock: false, move: false }],
    ['on itself', 'chat', 'chat', 'swap', false, false, { dock: false, move: false }],
  ] as const)('moves a pane dropped %s', (_name, dragged, target, zone, inWindow, tiled, expected) => {
    expect(paneMove(dragged, target, zone, inWindow, tiled)).toEqual(expected);
  });
});
