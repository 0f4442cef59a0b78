// The atlas's zoom, 0.5 to 2: keys, and Control or Command with the wheel or a pinch, keeping the point
// under the pointer in place.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { listenPinch } from '../board/pinch';
import { wheelFactor } from '../board/zoom';

const clampScale = (scale: number) => Math.min(2, Math.max(0.5, scale));

export function useAtlasZoom(viewport: RefObject<HTMLDivElement | null>) {
  const [scale, setScale] = useState(1);
  const current = useRef(1);

  const zoomTo = useCallback(
    (next: number, at?: { x: number; y: number }) => {
      const element = viewport.current;
      const target = clampScale(next);
      const before = current.current;
      current.current = target;
      setScale(target);
      if (!element || target === before) return;
      const x = at?.x ?? element.clientWidth / 2;
      const y = at?.y ?? element.clientHeight / 2;
      const ratio = target / before;
      // The content point under (x, y) moves with the scale; scrolling brings it back.
      requestAnimationFrame(() => {
        element.scrollLeft = (element.scrollLeft + x) * ratio - x;
        element.scrollTop = (element.scrollTop + y) * ratio - y;
      });
    },
    [viewport],
  );

  useEffect(() => {
    const element = viewport.current;
    if (!element) return;
    const wheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      const box = element.getBoundingClientRect();
      zoomTo(current.current * wheelFactor(event.deltaY, event.deltaMode, element.clientHeight), {
        x: event.clientX - box.left,
        y: event.clientY - box.top,
      });
    };
    element.addEventListener('wheel', wheel, { passive: false });
    const stopPinch = listenPinch(element, (ratio, event) => {
      const box = element.getBoundingClientRect();
      zoomTo(current.current * ratio, { x: event.clientX - box.left, y: event.clientY - box.top });
    });
    return () => {
      element.removeEventListener('wheel', wheel);
      stopPinch();
    };
  }, [viewport, zoomTo]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
    const steps: Record<string, number> = { '+': 1.2, '=': 1.2, '-': 1 / 1.2 };
    if (event.key in steps) zoomTo(current.current * steps[event.key]);
    else if (event.key === '0') zoomTo(1);
    else return;
    event.preventDefault();
  };

  return {
    scale,
    onKeyDown,
    zoomIn: () => zoomTo(current.current * 1.2),
    zoomOut: () => zoomTo(current.current / 1.2),
    actualSize: () => zoomTo(1),
  };
}
