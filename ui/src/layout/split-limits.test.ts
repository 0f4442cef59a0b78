import { describe, expect, it } from 'vitest';
import { childMinimum, clampShare } from './split-limits';

describe('split limits', () => {
  it('gives the Agent pane 320 px across, capped at 70 percent', () => {
    expect(childMinimum('chat', 'horizontal', 400)).toBe(70);
    expect(childMinimum('chat', 'horizontal', 1600)).toBe(20);
    expect(childMinimum('chat', 'vertical', 2000)).toBe(15);
    expect(childMinimum('canvas', 'horizontal', 400)).toBe(15);
    expect(childMinimum('chat', 'horizontal', 0)).toBe(32);
  });

  it('clamps the first share between the two minimums', () => {
    expect(clampShare(95, 'canvas', 'item', 'horizontal', 1000)).toBe(85);
    expect(clampShare(5, 'canvas', 'item', 'horizontal', 1000)).toBe(15);
    expect(clampShare(90, 'canvas', 'chat', 'horizontal', 1000)).toBe(68);
    expect(clampShare(20, 'chat', 'canvas', 'horizontal', 400)).toBe(70);
  });
});
