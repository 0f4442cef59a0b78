import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { jsonEqual } from '../../lib/json-equal';
import { LocalRecords } from './local-records';
import { chatTitle, emptySession, type ChatSession } from './schema';
import { SessionStore, staleSession, type SessionLibrary } from './session-store';

// A folder library holding session records, refusing a write whose `expected` is not what it holds.
function folderLibrary(initial: Record<string, unknown> = {}) {
  const stored = new Map<string, unknown>(Object.entries(initial));
  const writes: unknown[] = [];
  const damaged = new Set<string>();
  let interfere: (() => void) | null = null;
  const library: SessionLibrary = {
    readSession: async (id, root = '/lib') => {
      if (damaged.has(id)) throw `The session file Alpha/Sessions/${id}.json is damaged (EOF at line 1 column 9).`;
      return { root, session: (stored.get(id) as Record<string, unknown>) ?? null };
    },
    currentRoot: () => '/lib',
    saveSession: async (session, expected, root) => {
      expect(root).toBe('/lib');
      interfere?.();
      const id = (session as ChatSession).id;
      writes.push(session);
      if (damaged.has(id) && expected === null) damaged.delete(id);
      else if (!jsonEqual(stored.get(id) ?? null, expected)) throw staleSession;
      stored.set(id, JSON.parse(JSON.stringify(session)));
    },
    storeRecords: async () => undefined,
    readOriginal: async () => null,
  };
  return { library, stored, writes, damaged, setInterfere: (fn: (() => void) | null) => (interfere = fn) };
}

function store(library: SessionLibrary, factory = new IDBFactory()) {
  const fired: string[] = [];
  return { sessions: new SessionStore(library, new LocalRecords(() => factory), (event) => fired.push(event)), fired };
}

const id = 'disk-item-chat';

describe('folder sessions', () => {
  it('shows a damaged session as the error it is, and a change replaces it expecting nothing', async () => {
    const { library, stored, damaged } = folderLibrary({ [id]: { ...emptySession(id), pending: 'lost' } });
    damaged.add(id);
    const { sessions } = store(library);
    await expect(sessions.readSession(id)).rejects.toMatch(/^The session file .+ is damaged/);
    const changed = await sessions.updateSession(id, (session) => ({ ...session, pending: 'anew' }));
    expect(changed.pending).toBe('anew');
    expect((stored.get(id) as ChatSession).pending).toBe('anew');
  });

  it('writes nothing for a change that returns its input, and keeps unknown keys through a change', async () => {
    const record = { ...emptySession(id), future: { a: 1 }, messages: [{ role: 'user', text: 'Hi', later: true }] };
    const { library, writes, stored } = folderLibrary({ [id]: record });
    const { sessions, fired } = store(library);
    const same = await sessions.updateSession(id, (now) => now);
    expect(same).toEqual(record);
    expect(writes).toEqual([]);
    expect(fired).toEqual([]);
    await sessions.updateSession(id, (now) => ({ ...now, pending: 't1' }));
    expect(stored.get(id)).toEqual({ ...record, pending: 't1' });
    expect(fired).toEqual(['quillon-chat-updated']);
  });

  it('starts from the empty record when none is stored', async () => {
    const { library, stored } = folderLibrary();
    const { sessions } = store(library);
    await sessions.updateSession(id, (now) => ({ ...now, instructions: 'x' }));
    expect(stored.get(id)).toEqual({ ...emptySession(id), instructions: 'x' });
  });

  it('retries a stale write on the fresher record and passes the third "Session changed" on', async () => {
    const { library, stored, writes, setInterfere } = folderLibrary({ [id]: emptySession(id) });
    const { sessions } = store(library);
    // Another page adds a message before our first write lands.
    let once = true;
    setInterfere(() => {
      if (!once) return;
      once = false;
      stored.set(id, { ...emptySession(id), messages: [{ role: 'user', text: 'other' }] });
    });
    await sessions.updateSession(id, (now) => ({
      ...now,
      messages: [...now.messages, { role: 'user', text: 'mine' }],
    }));
    expect((stored.get(id) as ChatSession).messages.map((message) => message.text)).toEqual(['other', 'mine']);
    expect(writes).toHaveLength(2);

    let counter = 0;
    setInterfere(() => stored.set(id, { ...emptySession(id), instructions: String(++counter) }));
    await expect(sessions.updateSession(id, (now) => ({ ...now, template: 't' }))).rejects.toBe(staleSession);
    expect(counter).toBe(3);
  });

  it('lets two concurrent updates both land', async () => {
    const { library, stored } = folderLibrary({ [id]: emptySession(id) });
    const { sessions } = store(library);
    await Promise.all([
      sessions.updateSession(id, (now) => ({ ...now, attachments: [...now.attachments, 'a'] })),
      sessions.updateSession(id, (now) => ({ ...now, attachments: [...now.attachments, 'b'] })),
    ]);
    expect([...(stored.get(id) as ChatSession).attachments].sort()).toEqual(['a', 'b']);
  });

  it('fails the read of a record that fails its check', async () => {
    const { library } = folderLibrary({ [id]: { id, provider: 'other', messages: [] } });
    const { sessions } = store(library);
    await expect(sessions.readSession(id)).rejects.toThrow(/The stored session is not valid/);
  });
});

describe('browser-database sessions and records', () => {
  it('updates in one transaction, stores rows together and reads files back', async () => {
    const { library } = folderLibrary();
    const { sessions } = store(library);
    const local = 'b6b0a3f4-0000-4000-8000-000000000001';
    expect(await sessions.readSession(local)).toBeNull();
    const file = new File([new Uint8Array([1, 2, 3])], 'a.csv', { type: 'text/csv' });
    await sessions.storeRecords([
      { item: { id: local, project: 'p1', kind: 'chat', title: 'T', body: '' }, session: emptySession(local) },
      { item: { id: 'src', project: 'p1', kind: 'source', title: 'a.csv', body: '' }, file },
    ]);
    const updated = await sessions.updateSession(local, (now) => ({ ...now, pending: 'x' }));
    expect(updated.pending).toBe('x');
    expect((await sessions.readSession(local))?.pending).toBe('x');
    const original = await sessions.readOriginal('src');
    expect(original?.name).toBe('a.csv');
    expect([...new Uint8Array(await original!.arrayBuffer())]).toEqual([1, 2, 3]);
  });

  it('refuses a batch that mixes folder and browser records', async () => {
    const { library } = folderLibrary();
    const { sessions } = store(library);
    await expect(
      sessions.storeRecords([
        { item: { id: 'disk-item-1', project: 'disk-project-1' } },
        { item: { id: 'x', project: 'p' } },
      ]),
    ).rejects.toThrow('All records in a folder import must belong to the folder library.');
  });
});

describe('chat titles', () => {
  it.each([
    ['. . ..  ', [], 'New chat'],
    ['...Plan the review\nsecond line', [], 'Plan the review'],
    ['', [{ name: 'Screen 1.png' }], 'Screen 1.png'],
    ['é'.repeat(60), [], 'é'.repeat(48)],
    ['😀'.repeat(50), [], '😀'.repeat(48)],
  ])('%j gives its title', (text, shots, title) => {
    expect(chatTitle(text, shots)).toBe(title);
  });
});
