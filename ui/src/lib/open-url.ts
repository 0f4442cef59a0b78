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

export async function openUrl(url: string): Promise<void> {
  await invoke('open_url', { url });
}
