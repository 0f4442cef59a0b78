// The library client: the page's one copy of the library snapshot, its subscribers, and every read
// and change of library items. Writes run one after another through a promise queue.
import { checkReply } from '../lib/replies';
import { jsonEqual } from '../lib/json-equal';
import { windowEvents } from '../registers/window-events';
import { readOriginal, readSnapshot } from './large-replies';
import { sessionReply, type LibrarySnapshot } from './schema';

export type LibraryDeps = {
  desktop: boolean;
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  // `read` checks the reply, the kept one of an earlier load as well, while the back end is still asked.
  invokeUnlessUnchanged: (
    command: string,
    args: Record<string, unknown>,
    tag: string | null,
    read: (value: unknown) => LibrarySnapshot,
  ) => Promise<{ value: LibrarySnapshot; tag: string | null } | 'unchanged'>;
  fire: (event: string) => void;
};

// One row of a batch write; `file` is read into a list of byte values before it is sent.
export type RecordRow = { item: Record<string, unknown>; folder?: unknown; file?: File; session?: unknown };

export const fileLimit = 268_435_456;

export class LibraryClient {
  #deps: LibraryDeps;
  #snapshot: LibrarySnapshot | null = null;
  // The entity tag of the listing text the snapshot was read from; none after a change command's.
  #tag: string | null = null;
  #subscribers = new Set<() => void>();
  #queue: Promise<unknown> = Promise.resolve();

  constructor(deps: LibraryDeps) {
    this.#deps = deps;
  }

  get snapshot(): LibrarySnapshot | null {
    return this.#snapshot;
  }

  subscribe = (subscriber: () => void): (() => void) => {
    this.#subscribers.add(subscriber);
    return () => this.#subscribers.delete(subscriber);
  };

  getSnapshot = (): LibrarySnapshot | null => this.#snapshot;

  // Runs `operation` after every earlier queued one has settled, whether it succeeded or not.
  #enqueue<T>(operation: () => Promise<T>): Promise<T> {
    const run = this.#queue.then(operation);
    this.#queue = run.catch(() => undefined);
    return run;
  }

  #apply(command: string, reply: unknown): LibrarySnapshot {
    return this.#show(readSnapshot(command, reply), null);
  }

  #show(next: LibrarySnapshot, tag: string | null): LibrarySnapshot {
    this.#tag = tag;
    const previous = this.#snapshot;
    if (previous && jsonEqual(previous, next)) return previous;
    this.#snapshot = next;
    for (const subscriber of [...this.#subscribers]) subscriber();
    if (previous && (previous.root !== next.root || chatRevisionChanged(previous, next)))
      this.#deps.fire(windowEvents.chatUpdated);
    return next;
  }

  // A listing that is still the one held comes back as "unchanged": nothing is read or compared,
  // and nobody is notified.
  async #fetch(): Promise<LibrarySnapshot> {
    const held = this.#snapshot;
    const reply = await this.#deps.invokeUnlessUnchanged('library_info', {}, held ? this.#tag : null, (value) =>
      readSnapshot('library_info', value),
    );
    if (reply !== 'unchanged') return this.#show(reply.value, reply.tag);
    // Only a request with a tag is answered so, and only a held snapshot has one.
    return held as LibrarySnapshot;
  }

  reload(): Promise<LibrarySnapshot | null> {
    if (!this.#deps.desktop) return Promise.resolve(null);
    return this.#enqueue(() => this.#fetch());
  }

  currentRoot(): string {
    if (!this.#deps.desktop || !this.#snapshot) throw new Error('The folder library is unavailable.');
    return this.#snapshot.root;
  }

  // The root once the library read under way has arrived: the workspace opens before the library does,
  // and an action chosen meanwhile waits for it rather than failing.
  async #arrivedRoot(): Promise<string> {
    if (this.#deps.desktop && !this.#snapshot) await this.#queue;
    return this.currentRoot();
  }

  async showProjectFolder(id: string): Promise<void> {
    await this.#deps.invoke('library_open_project', { id, expectedRoot: await this.#arrivedRoot() });
  }

  // Deletes deliverables the person chose while `chosenFrom` was shown.
  deleteDeliverables(project: string, ids: string[], chosenFrom: LibrarySnapshot): Promise<LibrarySnapshot> {
    if (this.currentRoot() !== chosenFrom.root)
      return Promise.reject(new Error('The project library changed. Select the deliverables again.'));
    const revisions: Record<string, string> = {};
    for (const id of ids) {
      const token = chosenFrom.revisions[id];
      if (token === undefined) return Promise.reject(new Error('Refresh the deliverables list and try again.'));
      revisions[id] = token;
    }
    return this.#enqueue(async () => {
      try {
        return this.#apply(
          'library_delete_deliverables',
          await this.#deps.invoke('library_delete_deliverables', {
            project,
            revisions,
            expectedRoot: this.currentRoot(),
          }),
        );
      } catch (error) {
        await this.#fetch().catch(() => undefined);
        throw error;
      }
    });
  }

  changeItem(id: string, change: Record<string, unknown>, expectedBody?: string): Promise<LibrarySnapshot> {
    return this.#enqueue(async () =>
      this.#apply(
        'library_patch',
        await this.#deps.invoke('library_patch', { id, change, expectedBody, expectedRoot: this.currentRoot() }),
      ),
    );
  }

  async storeRecords(rows: RecordRow[]): Promise<LibrarySnapshot> {
    for (const row of rows) {
      if (row.file && row.file.size > fileLimit) throw new Error(`${row.file.name} exceeds the 256 MiB file limit.`);
    }
    const sent = await Promise.all(
      rows.map(async ({ file, ...row }) =>
        file
          ? {
              ...row,
              file: { name: file.name, type: file.type, bytes: Array.from(new Uint8Array(await file.arrayBuffer())) },
            }
          : row,
      ),
    );
    return this.#enqueue(async () =>
      this.#apply(
        'library_store_records',
        await this.#deps.invoke('library_store_records', { rows: sent, expectedRoot: this.currentRoot() }),
      ),
    );
  }

  async openOriginal(id: string, action: 'open' | 'reveal', expectedRoot: string): Promise<void> {
    await this.#deps.invoke('library_open_original', { id, action, expectedRoot });
  }

  async readOriginal(id: string): Promise<File | null> {
    const reply = readOriginal(await this.#deps.invoke('library_original', { id, expectedRoot: this.currentRoot() }));
    return reply ? new File([Uint8Array.from(reply.bytes)], reply.name, { type: reply.type }) : null;
  }

  // `root` repeats an earlier read against the same library root.
  async readSession(
    id: string,
    root: string = this.currentRoot(),
  ): Promise<{ root: string; session: Record<string, unknown> | null }> {
    const session = checkReply(
      'library_session',
      sessionReply,
      await this.#deps.invoke('library_session', { id, expectedRoot: root }),
    );
    return { root, session };
  }

  async saveSession(session: unknown, expected: unknown, expectedRoot: string): Promise<void> {
    await this.#deps.invoke('library_save_session', { session, expected, expectedRoot });
  }
}

function chatRevisionChanged(previous: LibrarySnapshot, next: LibrarySnapshot): boolean {
  return previous.items.some((item) => item.kind === 'chat' && previous.revisions[item.id] !== next.revisions[item.id]);
}
