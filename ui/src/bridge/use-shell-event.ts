// Listens to one back-end event while the calling view is mounted (desktop mode only).
import { useEffect, useRef } from 'react';
import { desktopMode, listen, type ShellEvent } from './bridge';

export function useShellEvent<T = unknown>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
  onError: (error: unknown) => void,
): void {
  const latest = useRef({ handler, onError });
  latest.current = { handler, onError };

  useEffect(() => {
    if (!desktopMode) return;
    let unlisten: (() => void) | null = null;
    let live = true;
    listen<T>(event, (received) => latest.current.handler(received)).then(
      (stop) => {
        if (live) unlisten = stop;
        else stop();
      },
      (error) => {
        if (live) latest.current.onError(error);
      },
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [event]);
}
