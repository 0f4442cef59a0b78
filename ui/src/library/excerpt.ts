// A source's excerpt as the listing writes it: the first 16,000 characters of the file's first
// 64,000 bytes, read as UTF-8 with bad bytes replaced. The listing leaves it out for the capture
// files the catalogue writes (`bodyOmitted`); their excerpt is read from the file when one is needed.
import type { LibraryItem } from './schema';

const excerptBytes = 64_000;
const excerptCharacters = 16_000;

export const bodyOmitted = (item: LibraryItem) => item.kind === 'source' && item.bodyOmitted === true;

export function excerptOf(bytes: Uint8Array): string {
  const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes.subarray(0, excerptBytes));
  let end = 0;
  let count = 0;
  for (const character of text) {
    if (count === excerptCharacters) break;
    end += character.length;
    count += 1;
  }
  return text.slice(0, end);
}

// The item's excerpt: its body, or for a source listed without one, read from its file (empty when
// the file is gone).
export async function itemExcerpt(
  item: LibraryItem,
  readOriginal: (id: string) => Promise<File | null>,
): Promise<string> {
  if (!bodyOmitted(item)) return item.body;
  const file = await readOriginal(item.id);
  return file ? excerptOf(new Uint8Array(await file.arrayBuffer())) : '';
}
