// The pan and zoom of a map viewport: the stored zoom mode, the scale and offset, wheel, pinch, drag and
// key handling. Wheel steps are gathered and applied once per animation frame.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { listenPinch } from './pinch';
import type { Rect } from './layout';
import {
  clampScale,
  effectiveScale,
  fitScale,
  fitted,
  readZoom,
  storeZoom,
  wheelFactor,
  zoomAround,
  type Size,
  type ZoomMode,
} from './zoom';

type View = { mode: ZoomMode; scale: number; x: number; y: number };

export type BoardView = View & {
  viewport: Size;
  fit: number;
  isFitted: boolean;
  zoomBy: (factor: number, anchor?: { x: number; y: number }) => void;
  actualSize: () => void;
  fitView: () => void;
  centreOn: (rect: Rect) => void;
  // Centres on the rectangle only when the view cuts it off.
  reveal: (rect: Rect) => void;
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
};

function useViewportSize(ref: RefObject<HTMLElement | null>): Size {
  const [size, setSize] = useState<Size>({ width: 800, height: 600 });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      const width = element.clientWidth || 800;
      const height = element.clientHeight || 600;
      setSize((now) => (now.width === width && now.height === height ? now : { width, height }));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}

// `storageKey` keeps the zoom mode; `bounds` is what a fit shows.
export function useBoardView(ref: RefObject<HTMLElement | null>, storageKey: string, bounds: Rect): BoardView {
  const viewport = useViewportSize(ref);
  const fit = fitScale(viewport, bounds);
  const [view, setView] = useState<View>(() => {
    const mode = readZoom(storageKey);
    return { mode, scale: effectiveScale(mode, fit), x: 0, y: 0 };
  });
  const latest = useRef({ view, viewport, fit });
  latest.current = { view, viewport, fit };

  const setMode = useCallback(
    (mode: ZoomMode, scale: number, x: number, y: number) => {
      storeZoom(storageKey, mode);
      setView({ mode, scale, x, y });
    },
    [storageKey],
  );

  const zoomBy = useCallback(
    (factor: number, anchor?: { x: number; y: number }) => {
      const { view: now, viewport: size, fit: fitNow } = latest.current;
      const next = clampScale(now.scale * factor, fitNow);
      const point = anchor ?? { x: size.width / 2, y: size.height / 2 };
      const offset = zoomAround(now, now.scale, next, point);
      setMode(next, next, offset.x, offset.y);
    },
    [setMode],
  );

  const centreOn = useCallback((rect: Rect) => {
    setView((now) => {
      const { viewport: size } = latest.current;
      const x = size.width / 2 - (rect.x + rect.width / 2) * now.scale;
      const y = size.height / 2 - (rect.y + rect.height / 2) * now.scale;
      return now.x === x && now.y === y ? now : { ...now, x, y };
    });
  }, []);

  const reveal = useCallback((rect: Rect) => {
    setView((now) => {
      const { viewport: size } = latest.current;
      const left = now.x + rect.x * now.scale;
      const top = now.y + rect.y * now.scale;
      const inside =
        left >= 0 &&
        top >= 0 &&
        left + rect.width * now.scale <= size.width &&
        top + rect.height * now.scale <= size.height;
      if (inside) return now;
      return {
        ...now,
        x: size.width / 2 - (rect.x + rect.width / 2) * now.scale,
        y: size.height / 2 - (rect.y + rect.height / 2) * now.scale,
      };
    });
  }, []);

  const fitView = useCallback(() => {
    const { viewport: size, fit: fitNow } = latest.current;
    const scale = Math.max(0.05, fitNow);
    setMode(
      'fit',
      scale,
      size.width / 2 - (bounds.x + bounds.width / 2) * scale,
      size.height / 2 - (bounds.y + bounds.height / 2) * scale,
    );
  }, [bounds, setMode]);

  const actualSize = useCallback(() => zoomBy(1 / latest.current.view.scale), [zoomBy]);

  // A new viewport size keeps the board point at its centre there; the automatic and fitted modes take
  // the scale the new size or bounds give.
  const shownSize = useRef(viewport);
  useEffect(() => {
    const before = shownSize.current;
    shownSize.current = viewport;
    setView((now) => {
      const scale = typeof now.mode === 'number' ? now.scale : effectiveScale(now.mode, fit);
      const centreX = (before.width / 2 - now.x) / now.scale;
      const centreY = (before.height / 2 - now.y) / now.scale;
      const x = viewport.width / 2 - centreX * scale;
      const y = viewport.height / 2 - centreY * scale;
      return scale === now.scale && x === now.x && y === now.y ? now : { ...now, scale, x, y };
    });
  }, [fit, viewport]);

  // Wheel and pinch listeners must be able to stop the page from scrolling, so they are not passive.
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    let pending = 1;
    let anchor = { x: 0, y: 0 };
    let frame = 0;
    const apply = () => {
      frame = 0;
      const factor = pending;
      pending = 1;
      zoomBy(factor, anchor);
    };
    const local = (event: { clientX: number; clientY: number }) => {
      const box = element.getBoundingClientRect();
      return { x: event.clientX - box.left, y: event.clientY - box.top };
    };
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      if (event.ctrlKey || event.metaKey) {
        pending *= wheelFactor(event.deltaY, event.deltaMode, latest.current.viewport.height);
        anchor = local(event);
        if (!frame) frame = requestAnimationFrame(apply);
        return;
      }
      const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? latest.current.viewport.height : 1;
      const dx = (event.shiftKey && event.deltaX === 0 ? event.deltaY : event.deltaX) * unit;
      const dy = (event.shiftKey && event.deltaX === 0 ? 0 : event.deltaY) * unit;
      setView((now) => ({ ...now, x: now.x - dx, y: now.y - dy }));
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    const stopPinch = listenPinch(element, (ratio, event) => zoomBy(ratio, local(event)));
    return () => {
      if (frame) cancelAnimationFrame(frame);
      element.removeEventListener('wheel', onWheel);
      stopPinch();
    };
  }, [ref, zoomBy]);

  // Dragging with the primary mouse button pans after 5 px; the click ending a drag is swallowed.
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    let start: { x: number; y: number; viewX: number; viewY: number } | null = null;
    let dragging = false;
    const onDown = (event: PointerEvent) => {
      if (event.pointerType !== 'mouse' || event.button !== 0) return;
      const { view: now } = latest.current;
      start = { x: event.clientX, y: event.clientY, viewX: now.x, viewY: now.y };
      dragging = false;
    };
    const onMove = (event: PointerEvent) => {
      if (!start) return;
      const dx = event.clientX - start.x;
      const dy = event.clientY - start.y;
      if (!dragging && Math.hypot(dx, dy) < 5) return;
      dragging = true;
      const origin = start;
      setView((now) => ({ ...now, x: origin.viewX + dx, y: origin.viewY + dy }));
    };
    const onUp = () => {
      start = null;
    };
    const onClick = (event: MouseEvent) => {
      if (!dragging) return;
      dragging = false;
      event.stopPropagation();
      event.preventDefault();
    };
    element.addEventListener('pointerdown', onDown);
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    element.addEventListener('click', onClick, true);
    return () => {
      element.removeEventListener('pointerdown', onDown);
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      element.removeEventListener('click', onClick, true);
    };
  }, [ref]);

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLElement>) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      const step = event.shiftKey ? 120 : 40;
      const pans: Record<string, [number, number]> = {
        ArrowLeft: [step, 0],
        ArrowRight: [-step, 0],
        ArrowUp: [0, step],
        ArrowDown: [0, -step],
      };
      if (pans[event.key]) {
        const [dx, dy] = pans[event.key];
        setView((now) => ({ ...now, x: now.x + dx, y: now.y + dy }));
      } else if (event.key === '+' || event.key === '=') {
        zoomBy(1.2);
      } else if (event.key === '-') {
        zoomBy(1 / 1.2);
      } else if (event.key === '0') {
        fitView();
      } else {
        return;
      }
      event.preventDefault();
    },
    [zoomBy, fitView],
  );

  return {
    ...view,
    viewport,
    fit,
    isFitted: fitted(view.mode, fit),
    zoomBy,
    actualSize,
    fitView,
    centreOn,
    reveal,
    onKeyDown,
  };
}
