// The built-in editions as page assets: each file is fetched once per page, the pending read shared,
// and a failed read forgotten so that a retry fetches again. The planning edition comes gzip-compressed;
// each comes in the column form the build makes (edition-columns.ts). An edition's text can be asked
// for ahead of reading it into records, so that the network wait and the work of reading fall apart.
import editionUrls from 'virtual:infrastructure-editions';
import { unpackEdition } from './edition-columns';
import type { Asset } from './schema';
import type { Editions } from './inventory-state';

export const editionReadFailure = 'Cannot read the bundled infrastructure database.';

type Name = keyof Editions;
const fetched = new Map<Name, Promise<string>>();
const pending = new Map<Name, Promise<Asset[]>>();

async function fetchText(name: Name): Promise<string> {
  const response = await fetch(editionUrls[name]);
  if (!response.ok || !response.body) throw new Error(editionReadFailure);
  return name === 'planning'
    ? await new Response(response.body.pipeThrough(new DecompressionStream('gzip'))).text()
    : await response.text();
}

// Asks for the edition's text unless it is read, or being read, already.
export function fetchEditionAhead(name: Name): void {
  if (pending.has(name) || fetched.has(name)) return;
  const text = fetchText(name);
  fetched.set(name, text);
  // The read that takes this text reports its failure.
  text.catch(() => undefined);
}

async function readEdition(name: Name): Promise<Asset[]> {
  const text = fetched.get(name) ?? fetchText(name);
  fetched.delete(name);
  return unpackEdition(JSON.parse(await text));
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
