// Outside addresses leave the page only through the shell's open-URL command, and only these schemes.
import { invoke } from '../bridge/bridge';

const openable = /^(https?:|mailto:)/i;

// The address as the shell may open it, or null when the target stays text.
export function openableUrl(target: string): string | null {
  const trimmed = target.trim();
  if (!openable.test(trimmed)) return null;
  try {
    const url = new URL(trimmed);
    return url.protocol === 'http:' || url.protocol === 'https:' || url.protocol === 'mailto:' ? url.href : null;
  } catch {
    return null;
  }
}

// In a browser tab the browser is the person's own opener, so the link opens there, cut off from this
// page; the desktop window hands it to the shell, which opens it with the system's default program.
export async function openUrl(url: string): Promise<void> {
  if (window.__AMPORA_DESKTOP__ !== true) {
    window.open(url, '_blank', 'noopener,noreferrer');
    return;
  }
  await invoke('open_url', { url });
}
