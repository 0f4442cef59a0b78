// The last tagged reply of a conditional command, kept across page loads, so a reload asks "unless
// unchanged" and is told so instead of being sent a listing of megabytes again. The tag is in local
// storage, read at once so the request leaves without waiting; the body is in the browser's Cache API,
// outside the JS heap, and read only on a 304. One entry per command, replaced by the next full reply,
// so the entries of earlier program runs never pile up. The tag alone says whether an entry still
// stands: the back end never names another text with it, in this run or any other, and names an
// unchanged listing alike in every run, so the first load after a restart is told its kept one stands.
import { readLocal, storageKeys, writeLocal } from '../registers/storage-keys';

export interface ReplyKeeper {
  // The tag of the kept reply of `command`, or null when none is kept.
  tag(command: string): string | null;
  // The kept body named by `tag`; null when it is gone or was replaced by another reply's.
  body(command: string, tag: string): Promise<Blob | null>;
  keep(command: string, tag: string, body: Blob): Promise<void>;
  drop(command: string): Promise<void>;
}

// Cache API keys are GET requests of an http or https address (WebKit refuses the page's own ampora
// scheme); the address is a name only, never asked for.
const keyOf = (command: string) => new Request(`https://kept-replies.invalid/${encodeURIComponent(command)}`);

// None where the page has no Cache API (outside a secure context). A failing store (a full disk, a
// private window's quota) keeps nothing and loses nothing: the next load asks without a tag.
export function cacheKeeper(storage: CacheStorage | undefined = globalThis.caches): ReplyKeeper | null {
  if (!storage) return null;
  let opened: Promise<Cache> | null = null;
  const cache = () => (opened ??= storage.open(storageKeys.keptReplies));
  const forget = (command: string) => {
    try {
      localStorage.removeItem(storageKeys.keptReplyTag(command));
    } catch {
      // An unreadable store keeps no tag either.
    }
  };
  return {
    tag: (command) => readLocal(storageKeys.keptReplyTag(command)),
    async body(command, tag) {
      try {
        const found = await (await cache()).match(keyOf(command));
        // Another tab may have kept a newer reply between the two writes of `keep`.
        return found && found.headers.get('ETag') === tag ? await found.blob() : null;
      } catch {
        return null;
      }
    },
    async keep(command, tag, body) {
      // The old tag goes first: a tag never names a body it did not come with.
      forget(command);
      try {
        await (await cache()).put(keyOf(command), new Response(body, { headers: { ETag: tag } }));
        writeLocal(storageKeys.keptReplyTag(command), tag);
      } catch {
        await this.drop(command);
      }
    },
    async drop(command) {
      forget(command);
      try {
        await (await cache()).delete(keyOf(command));
      } catch {
        // Nothing kept that could be read.
      }
    },
  };
}
