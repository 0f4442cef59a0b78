// Whether the component's first frame has been painted: work that may come a frame later (the rows
// under a view's first paint) waits for it, so that the view itself shows at once. Where the page
// draws no frames (hidden, or no animation frames at all) it waits a moment instead.
import { useEffect, useState } from 'react';

export function usePainted(): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (painted) return;
    let task: ReturnType<typeof setTimeout> | undefined;
    // A task posted from the frame's callback runs once that frame is painted.
    const after = () => (task = setTimeout(() => setPainted(true), 0));
    if (typeof requestAnimationFrame !== 'function') {
      after();
      return () => clearTimeout(task);
    }
    const frame = requestAnimationFrame(after);
    // A hidden page draws no frames until it shows again.
    const fallback = setTimeout(() => setPainted(true), 100);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(task);
      clearTimeout(fallback);
    };
  }, [painted]);
  return painted;
}
