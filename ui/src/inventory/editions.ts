// The built-in editions as page assets: each file is fetched once per page, the pending read shared,
// and a failed read forgotten so that a retry fetches again. The planning edition comes gzip-compressed;
// each comes in the column form the build makes (edition-columns.ts).
import editionUrls from 'virtual:infrastructure-editions';
import { unpackEdition } from './edition-columns';
import type { Asset } from './schema';
import type { Editions } from './inventory-state';

export const editionReadFailure = 'Cannot read the bundled infrastructure database.';

type Name = keyof Editions;
const pending = new Map<Name, Promise<Asset[]>>();

async function readEdition(name: Name): Promise<Asset[]> {
  const response = await fetch(editionUrls[name]);
  if (!response.ok || !response.body) throw new Error(editionReadFailure);
  const text =
    name === 'planning' ? await new Response(response.body.pipeThrough(new DecompressionStream('gzip'))).text() : await response.text();
  return unpackEdition(JSON.parse(text));
}

export function loadEdition(name: Name): Promise<Asset[]> {
  let read = pending.get(name);
  if (!read) {
    read = readEdition(name).catch((error: unknown) => {
      pending.delete(name);
      throw error;
    });
    pending.set(name, read);
  }
  return read;
}
