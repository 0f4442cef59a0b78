import { afterEach, describe, expect, it, vi } from 'vitest';
import { whenIdleRepeatedly } from './when-idle';

// Idle callbacks the test runs by hand, one idle moment at a time.
function idleMoments() {
  let waiting: (() => void)[] = [];
  vi.stubGlobal('requestIdleCallback', (run: () => void) => waiting.push(run));
  vi.stubGlobal('cancelIdleCallback', (id: number) => (waiting[id - 1] = () => {}));
  return () => {
    const now = waiting;
    waiting = [];
    now.forEach((run) => run());
    return now.length;
  };
}

afterEach(() => vi.unstubAllGlobals());

describe('whenIdleRepeatedly', () => {
  it('runs the work the given number of times, each in an idle moment after the last run', () => {
    const idle = idleMoments();
    const run = vi.fn();
    whenIdleRepeatedly(run, 3);
    expect(run).not.toHaveBeenCalled();
    for (const times of [1, 2, 3]) {
      expect(idle()).toBe(1);
      expect(run).toHaveBeenCalledTimes(times);
    }
    expect(idle()).toBe(0);
  });

  it('runs none of the runs still to come once cancelled', () => {
    const idle = idleMoments();
    const run = vi.fn();
    const cancel = whenIdleRepeatedly(run, 3);
    idle();
    cancel();
    idle();
    idle();
    expect(run).toHaveBeenCalledTimes(1);
  });
});
