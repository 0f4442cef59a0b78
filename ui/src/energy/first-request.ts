// The start's capture, asked for by the page's first module: the workspace's modules, a megabyte of
// script, take the browser a few hundred milliseconds to read, and the back end opens the capture
// meanwhile. This module needs the bridge alone, so it runs before any of them has arrived.
import { desktopMode, invoke } from '../bridge/bridge';

let asked: Promise<unknown> | null = null;

export function askFirstCapture(): void {
  if (!desktopMode) return;
  asked = invoke('energy_workspace');
  // Its failure is read where the reply is taken.
  asked.catch(() => undefined);
}

// The reply the page's first module asked for, once; every later load asks again.
export function takeFirstCapture(): Promise<unknown> {
  const taken = asked ?? invoke('energy_workspace');
  asked = null;
  return taken;
}
