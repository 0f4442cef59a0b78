import { describe, expect, it } from 'vitest';
import { loadSheetRuntime } from './sheet-loader';

const renderer = () => () => undefined;

// A panel window: an event target that may or may not define its loader yet.
function panel(load?: () => Promise<unknown>) {
  const view = new EventTarget() as EventTarget & { quillonLoadSheet?: () => Promise<unknown>; calls: number };
  view.calls = 0;
  if (load) view.quillonLoadSheet = load;
  return view;
}

describe('loadSheetRuntime in a panel window', () => {
  it('uses the window’s own loader once, however often it is asked', async () => {
    const view = panel();
    view.quillonLoadSheet = async () => {
      view.calls += 1;
      return { sheetRenderer: () => renderer };
    };
    const first = loadSheetRuntime(view as unknown as Window);
    expect(loadSheetRuntime(view as unknown as Window)).toBe(first);
    expect(await first).toBe(renderer);
    expect(view.calls).toBe(1);
  });

  it('waits for "quillon-sheet-loader" when the panel page has not defined its loader yet', async () => {
    const view = panel();
    const runtime = loadSheetRuntime(view as unknown as Window);
    view.quillonLoadSheet = async () => ({ sheetRenderer: () => renderer });
    view.dispatchEvent(new Event('quillon-sheet-loader'));
    expect(await runtime).toBe(renderer);
  });

  it('keeps a failed load as the window’s error', async () => {
    const view = panel(() => Promise.reject(new Error('chunk missing')));
    await expect(loadSheetRuntime(view as unknown as Window)).rejects.toThrow('chunk missing');
    await expect(loadSheetRuntime(view as unknown as Window)).rejects.toThrow('chunk missing');
  });
});
