// The identity of an original for the back end's page-text cache: item, library root, revision and
// the SHA-256 of the bytes. Only folder-library sources in desktop mode have one.
import { folderItemPrefix } from '../library/schema';

export type TextFileKey = { id: string; expectedRoot: string; revision: string; digest: string };

export function keyApplies(
  item: { id: string; kind: string },
  desktop: boolean,
  root: string | null,
  revision: string | null,
): boolean {
  return desktop && item.kind === 'source' && item.id.startsWith(folderItemPrefix) && !!root && !!revision;
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>);
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}
