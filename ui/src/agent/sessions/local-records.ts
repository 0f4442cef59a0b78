// The browser database that holds items, files and sessions of projects outside the folder library,
// and the broadcast channel that tells the profile's other pages when those records change.
import { storageKeys } from '../../registers/storage-keys';

export type StoredFile = { bytes: ArrayBuffer | Uint8Array; name: string; type: string; lastModified: number };

const stores = ['items', 'files', 'sessions'] as const;

function request<T>(made: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    made.onsuccess = () => resolve(made.result);
    made.onerror = () => reject(made.error ?? new Error('The browser database refused the request.'));
  });
}

function settled(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error ?? new Error('The browser database refused the change.'));
    transaction.onabort = () => reject(transaction.error ?? new Error('The browser database dropped the change.'));
  });
}

export class LocalRecords {
  #factory: () => IDBFactory;
  #open: Promise<IDBDatabase> | null = null;
  #channel: BroadcastChannel | null = null;

  constructor(factory: () => IDBFactory = () => indexedDB) {
    this.#factory = factory;
  }

  database(): Promise<IDBDatabase> {
    if (!this.#open) {
      const opening = this.#factory().open(storageKeys.localRecords, 1);
      opening.onupgradeneeded = () => {
        const db = opening.result;
        for (const name of stores) {
          if (db.objectStoreNames.contains(name)) continue;
          db.createObjectStore(name, name === 'files' ? undefined : { keyPath: 'id' });
        }
      };
      this.#open = request(opening).catch((error: unknown) => {
        this.#open = null;
        throw error;
      });
    }
    return this.#open;
  }

  async read(store: (typeof stores)[number], key: string): Promise<unknown> {
    const db = await this.database();
    return request(db.transaction(store, 'readonly').objectStore(store).get(key));
  }

  // Runs `work` in one read-write transaction over `names`, then tells the other pages.
  async change<T>(names: (typeof stores)[number][], work: (transaction: IDBTransaction) => Promise<T>): Promise<T> {
    const db = await this.database();
    const transaction = db.transaction(names, 'readwrite');
    const done = settled(transaction);
    const result = await work(transaction);
    await done;
    this.announce();
    return result;
  }

  // Every page of the profile (this one included) hears of changed records through this channel.
  listen(onChange: () => void): () => void {
    if (typeof BroadcastChannel === 'undefined') return () => {};
    const channel = new BroadcastChannel(storageKeys.profileItems);
    channel.onmessage = () => onChange();
    return () => channel.close();
  }

  announce(): void {
    if (typeof BroadcastChannel === 'undefined') return;
    this.#channel ??= new BroadcastChannel(storageKeys.profileItems);
    this.#channel.postMessage('changed');
  }
}

export { request as idbRequest };
