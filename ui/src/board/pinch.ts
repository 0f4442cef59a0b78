// Pinch gestures on a zoomable map: each change zooms by the ratio of successive gesture scales at
// the event's point. Returns the function that stops listening.
export function listenPinch(element: HTMLElement, zoomBy: (ratio: number, event: MouseEvent) => void): () => void {
  let gestureScale = 1;
  const onGestureStart = (event: Event) => {
    event.preventDefault();
    gestureScale = (event as Event & { scale: number }).scale || 1;
  };
  const onGestureChange = (event: Event) => {
    event.preventDefault();
    const scale = (event as Event & { scale: number }).scale || 1;
    zoomBy(scale / gestureScale, event as unknown as MouseEvent);
    gestureScale = scale;
  };
  element.addEventListener('gesturestart', onGestureStart);
  element.addEventListener('gesturechange', onGestureChange);
  return () => {
    element.removeEventListener('gesturestart', onGestureStart);
    element.removeEventListener('gesturechange', onGestureChange);
  };
}
