import { describe, expect, it } from 'vitest';
import { readerPoint, readerTitle, readerWindowSize } from './reader-windows';

describe('reader windows', () => {
  it.each([
    [{ width: 300, height: 200 }, [520, 440]],
    [{ width: 900, height: 700 }, [900, 700]],
    [{ width: 0, height: 0 }, [740, 620]],
    [null, [740, 620]],
  ])('a slot of %j opens at %j', (slot, size) => expect(readerWindowSize(slot)).toEqual(size));

  it('titles and places the window', () => {
    expect(readerTitle('report.html')).toBe('report.html — Pinned Item Preview');
    expect(readerPoint({ screenX: 100, screenY: 40 })).toEqual([150, 90]);
  });
});
