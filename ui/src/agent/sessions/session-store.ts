// The only way the agent views read and change chat sessions, store new records and read originals:
// folder-library items through the library commands, other items in the browser database.
import { checkValue } from '../../lib/replies';
import { folderItemPrefix, folderProjectPrefix } from '../../library/schema';
import { windowEvents } from '../../registers/window-events';
import { idbRequest, type LocalRecords, type StoredFile } from './local-records';
import { chatSession, emptySession, type ChatSession } from './schema';

export type SessionLibrary = {
  readSession: (id: string, root?: string) => Promise<{ root: string; session: Record<string, unknown> | null }>;
  currentRoot: () => string;
  saveSession: (session: unknown, expected: unknown, expectedRoot: string) => Promise<void>;
  storeRecords: (
    rows: { item: Record<string, unknown>; folder?: unknown; file?: File; session?: unknown }[],
  ) => Promise<unknown>;
  readOriginal: (id: string) => Promise<File | null>;
};

// `folder` places a folder-library record below its kind's top folder.
export type StoreRow = {
  item: Record<string, unknown> & { id: string; project: string };
  folder?: string;
  file?: File;
  session?: ChatSession;
};

export type Change = (session: ChatSession) => ChatSession;

export const staleSession = 'Session changed';
// How the back end names a session file it cannot read.
const damagedSession = /^The session file .+ is damaged \(/;
const writeTries = 3;

export const isFolderItem = (id: string) => id.startsWith(folderItemPrefix);
export const isFolderProject = (id: string) => id.startsWith(folderProjectPrefix);

function checked(value: unknown): ChatSession {
  return checkValue('The stored session', chatSession, value);
}

export class SessionStore {
  #library: SessionLibrary;
  #local: LocalRecords;
  #fire: (event: string) => void;

  constructor(library: SessionLibrary, local: LocalRecords, fire: (event: string) => void) {
    this.#library = library;
    this.#local = local;
    this.#fire = fire;
  }

  async readSession(id: string): Promise<ChatSession | null> {
    if (isFolderItem(id)) {
      const { session } = await this.#library.readSession(id);
      return session === null ? null : checked(session);
    }
    const stored = await this.#local.read('sessions', id);
    return stored === undefined ? null : checked(stored);
  }

  // Applies `change` to the stored record (or the empty one) and returns what is stored afterwards.
  // A folder write that lost a race is read again and the change re-applied, three writes at most.
  async updateSession(id: string, change: Change): Promise<ChatSession> {
    const updated = isFolderItem(id) ? await this.#updateFolder(id, change) : await this.#updateLocal(id, change);
    if (updated.changed) this.#fire(windowEvents.chatUpdated);
    return updated.session;
  }

  async #updateFolder(id: string, change: Change): Promise<{ session: ChatSession; changed: boolean }> {
    const { root, session } = await this.#readToChange(id, this.#library.currentRoot());
    let raw = session;
    for (let tried = 0; ;) {
      const current = raw === null ? emptySession(id) : checked(raw);
      const next = change(current);
      if (next === current) return { session: current, changed: false };
      tried += 1;
      try {
        await this.#library.saveSession(next, raw, root);
        return { session: next, changed: true };
      } catch (error) {
        if (error !== staleSession || tried >= writeTries) throw error;
      }
      ({ session: raw } = await this.#readToChange(id, root));
    }
  }

  // A session file the back end reports damaged is changed as an empty session: the save that then
  // expects nothing replaces the file, and the back end keeps the damaged copy beside it.
  async #readToChange(id: string, root: string): Promise<{ root: string; session: Record<string, unknown> | null }> {
    try {
      return await this.#library.readSession(id, root);
    } catch (error) {
      const text = typeof error === 'string' ? error : error instanceof Error ? error.message : '';
      if (damagedSession.test(text)) return { root, session: null };
      throw error;
    }
  }

  async #updateLocal(id: string, change: Change): Promise<{ session: ChatSession; changed: boolean }> {
    let outcome: { session: ChatSession; changed: boolean } | undefined;
    await this.#local.change(['sessions'], async (transaction) => {
      const sessions = transaction.objectStore('sessions');
      const stored = await idbRequest(sessions.get(id));
      const current = stored === undefined ? emptySession(id) : checked(stored);
      const next = change(current);
      outcome = { session: next, changed: next !== current };
      if (next !== current) await idbRequest(sessions.put(next));
    });
    return outcome!;
  }

  async storeRecords(rows: StoreRow[]): Promise<void> {
    const folder = rows.map((row) => isFolderProject(row.item.project) || isFolderItem(row.item.id));
    if (folder.some(Boolean)) {
      if (!folder.every(Boolean)) throw new Error('All records in a folder import must belong to the folder library.');
      await this.#library.storeRecords(rows);
      return;
    }
    const files = await Promise.all(rows.map(async (row) => (row.file ? storedFile(row.file) : undefined)));
    await this.#local.change(['items', 'files', 'sessions'], async (transaction) => {
      const puts: Promise<unknown>[] = [];
      rows.forEach((row, index) => {
        puts.push(idbRequest(transaction.objectStore('items').add(row.item)));
        const file = files[index];
        if (file) puts.push(idbRequest(transaction.objectStore('files').add(file, row.item.id)));
        if (row.session) puts.push(idbRequest(transaction.objectStore('sessions').add(row.session)));
      });
      await Promise.all(puts);
    });
  }

  async readOriginal(id: string): Promise<File | null> {
    if (isFolderItem(id)) return this.#library.readOriginal(id);
    const stored = await this.#local.read('files', id);
    if (stored instanceof Blob) return stored instanceof File ? stored : new File([stored], id, { type: stored.type });
    if (!stored || typeof stored !== 'object') return null;
    const file = stored as Partial<StoredFile>;
    if (!(file.bytes instanceof ArrayBuffer || file.bytes instanceof Uint8Array)) return null;
    return new File([file.bytes as BlobPart], file.name ?? id, {
      type: file.type ?? '',
      lastModified: file.lastModified,
    });
  }
}

async function storedFile(file: File): Promise<StoredFile> {
  return { bytes: await file.arrayBuffer(), name: file.name, type: file.type, lastModified: file.lastModified };
}
