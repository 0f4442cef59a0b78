import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../test-support/deferred';
import { cacheKeeper, type ReplyKeeper } from './kept-replies';
import { postCommand, postUnlessUnchanged } from './transport';

afterEach(() => vi.unstubAllGlobals());

function answer(text: string, status = 200) {
  const fetched = vi.fn(
    async () =>
      new Response(text, { status, headers: { 'Content-Length': String(new TextEncoder().encode(text).length) } }),
  );
  vi.stubGlobal('fetch', fetched);
  return fetched;
}

describe('postCommand', () => {
  const large = JSON.stringify({
    items: Array.from({ length: 20_000 }, (_, index) => ({ id: `disk-item-${index}`, title: `Größe ${index}` })),
  });

  it.each([
    ['a small reply', '{"root":"/home/person/Library"}'],
    ['a reply of megabytes, read whole', large],
    ['an empty reply', ''],
  ])('answers the JSON value of %s', async (_, text) => {
    answer(text);
    expect(await postCommand('library_info', {}, { kind: 'json', args: {} })).toEqual(
      text === '' ? null : JSON.parse(text),
    );
  });

  it.each([
    ['a small refusal', 'Library lock failed'],
    ['a large refusal', `Invalid input: ${'x'.repeat(600_000)}`],
  ])('rejects with the back end text of %s', async (_, text) => {
    answer(text, 400);
    await expect(postCommand('library_info', {}, { kind: 'json', args: {} })).rejects.toBe(text);
  });

  // A reply of 784 MB, read whole: the page may have no room for its bytes, or they may not decode to
  // a string (past the longest one the decoder fails, or reads them as '' without an error).
  function largeReply(arrayBuffer: () => Promise<unknown>) {
    const size = 784_000_000;
    const response = {
      ok: true,
      status: 200,
      statusText: 'OK',
      headers: new Headers({ 'Content-Length': String(size) }),
      arrayBuffer,
    };
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => response),
    );
    return size;
  }

  it.each([
    ['has no room for its bytes', () => Promise.reject(new RangeError('Array buffer allocation failed'))],
    // Bytes the decoder refuses, as it refuses a body past the longest string.
    ['cannot decode them', async () => ({ byteLength: 784_000_000 })],
  ])('refuses a reply longer than the page can read with a sentence, never as null (%s)', async (_, arrayBuffer) => {
    largeReply(arrayBuffer);
    await expect(postCommand('library_info', {}, { kind: 'json', args: {} })).rejects.toBe(
      'The reply of library_info is 784 MB, more than the page can read (536.9 MB). Move older captures or projects out of the library folder, then reload the page.',
    );
  });

  it('keeps the words of a connection that fails while the reply is read', async () => {
    largeReply(() => Promise.reject(new TypeError('network error')));
    await expect(postCommand('library_info', {}, { kind: 'json', args: {} })).rejects.toThrow('network error');
  });

  it('says when the back end has answered, before the reply is read', async () => {
    const body = deferred<ArrayBuffer>();
    largeReply(() => body.promise);
    const heard = vi.fn();
    const reply = postCommand('library_info', {}, { kind: 'json', args: {} }, heard);
    await vi.waitFor(() => expect(heard).toHaveBeenCalledTimes(1));
    body.resolve(new TextEncoder().encode('{"root":"/r"}').buffer as ArrayBuffer);
    await expect(reply).resolves.toEqual({ root: '/r' });
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe('postUnlessUnchanged', () => {
  const sentTag = (fetched: ReturnType<typeof vi.fn>) =>
    new Headers((fetched.mock.calls[0] as unknown as [string, RequestInit])[1].headers).get('If-None-Match');

  it('names the tag it holds and takes a 304 as unchanged, never as a value', async () => {
    const fetched = vi.fn(async () => new Response(null, { status: 304, headers: { ETag: '"a-1"' } }));
    vi.stubGlobal('fetch', fetched);
    expect(await postUnlessUnchanged('library_info', {}, { kind: 'json', args: {} }, '"a-1"')).toBe('unchanged');
    expect(sentTag(fetched)).toBe('"a-1"');
  });

  it('answers a full reply with its tag, and sends no condition without a tag', async () => {
    const fetched = vi.fn(
      async () => new Response('{"root":"/r"}', { status: 200, headers: { ETag: '"a-2"', 'Content-Length': '12' } }),
    );
    vi.stubGlobal('fetch', fetched);
    expect(await postUnlessUnchanged('library_info', {}, { kind: 'json', args: {} }, null)).toEqual({
      value: { root: '/r' },
      tag: '"a-2"',
    });
    expect(sentTag(fetched)).toBeNull();
  });

  it('rejects a 304 it did not ask for', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(null, { status: 304 })),
    );
    await expect(postUnlessUnchanged('library_info', {}, { kind: 'json', args: {} }, null)).rejects.toMatch(/^304/);
  });
});

describe('postUnlessUnchanged across page loads', () => {
  // The Cache API as Chromium offers it, in memory: one cache of key address to response.
  function memoryCaches() {
    const entries = new Map<string, Response>();
    const cache = {
      match: async (key: Request) => entries.get(key.url)?.clone(),
      put: async (key: Request, response: Response) => {
        entries.set(key.url, new Response(await response.blob(), { headers: response.headers }));
      },
      delete: async (key: Request) => entries.delete(key.url),
    };
    return { entries, storage: { open: async () => cache } as unknown as CacheStorage };
  }

  function page() {
    const local = new Map<string, string>();
    vi.stubGlobal('localStorage', {
      getItem: (key: string) => local.get(key) ?? null,
      setItem: (key: string, value: string) => local.set(key, value),
      removeItem: (key: string) => local.delete(key),
    });
    return memoryCaches();
  }

  // Each answer in turn: [status, body, tag].
  function answers(...replies: [number, string | null, string | null][]) {
    const fetched = vi.fn(async () => {
      const [status, text, tag] = replies[fetched.mock.calls.length - 1];
      return new Response(text, { status, headers: tag ? { ETag: tag } : {} });
    });
    vi.stubGlobal('fetch', fetched);
    return fetched;
  }

  const offered = (fetched: ReturnType<typeof vi.fn>) =>
    fetched.mock.calls.map((call) =>
      new Headers((call as unknown as [string, RequestInit])[1].headers).get('If-None-Match'),
    );
  const args = { kind: 'json', args: {} } as const;

  // A first load keeps the reply; the next load (a reload, a new page) starts with no tag of its own.
  async function firstLoad(keeper: ReplyKeeper) {
    answers([200, '{"root":"/kept"}', '"a-1"']);
    await postUnlessUnchanged('library_info', {}, args, null, keeper);
    await vi.waitFor(() => expect(keeper.tag('library_info')).toBe('"a-1"'));
  }

  it('a reload offers the kept tag and reads the kept reply on 304', async () => {
    const keeper = cacheKeeper(page().storage)!;
    await firstLoad(keeper);
    const fetched = answers([304, null, '"a-1"']);
    expect(await postUnlessUnchanged('library_info', {}, args, null, keeper)).toEqual({
      value: { root: '/kept' },
      tag: '"a-1"',
    });
    expect(offered(fetched)).toEqual(['"a-1"']);
  });

  it('reads the kept reply while the back end is asked', async () => {
    const keeper = cacheKeeper(page().storage)!;
    await firstLoad(keeper);
    const reading = vi.spyOn(keeper, 'body');
    // The answer comes only once the kept reply is being read.
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        await vi.waitFor(() => expect(reading).toHaveBeenCalledWith('library_info', '"a-1"'));
        return new Response(null, { status: 304, headers: { ETag: '"a-1"' } });
      }),
    );
    expect(await postUnlessUnchanged('library_info', {}, args, null, keeper)).toEqual({
      value: { root: '/kept' },
      tag: '"a-1"',
    });
  });

  it('leaves the kept reply unread once a full reply has come', async () => {
    page();
    const text = vi.fn(async () => '{"root":"/kept"}');
    let release = () => {};
    const released = new Promise<void>((done) => (release = done));
    const keeper: ReplyKeeper = {
      tag: () => '"a-1"',
      body: async () => {
        await released;
        return { size: 16, text } as unknown as Blob;
      },
      keep: async () => {},
      drop: async () => {},
    };
    answers([200, '{"root":"/new"}', '"a-2"']);
    expect(await postUnlessUnchanged('library_info', {}, args, null, keeper)).toEqual({
      value: { root: '/new' },
      tag: '"a-2"',
    });
    release();
    await new Promise((done) => setTimeout(done, 0));
    expect(text).not.toHaveBeenCalled();
  });

  it('a stale kept reply is replaced by the full reply and its tag', async () => {
    const keeper = cacheKeeper(page().storage)!;
    await firstLoad(keeper);
    answers([200, '{"root":"/new"}', '"a-2"']);
    expect(await postUnlessUnchanged('library_info', {}, args, null, keeper)).toEqual({
      value: { root: '/new' },
      tag: '"a-2"',
    });
    await vi.waitFor(() => expect(keeper.tag('library_info')).toBe('"a-2"'));
    const fetched = answers([304, null, '"a-2"']);
    expect(await postUnlessUnchanged('library_info', {}, args, null, keeper)).toEqual({
      value: { root: '/new' },
      tag: '"a-2"',
    });
    expect(offered(fetched)).toEqual(['"a-2"']);
  });

  it('a full reply the page cannot read is refused and not kept', async () => {
    const { entries, storage } = page();
    const keeper = cacheKeeper(storage)!;
    await firstLoad(keeper);
    answers([200, '{"root":', '"a-2"']);
    await expect(postUnlessUnchanged('library_info', {}, args, null, keeper)).rejects.toThrow(SyntaxError);
    await vi.waitFor(() => expect(entries.size).toBe(0));
    expect(keeper.tag('library_info')).toBeNull();
  });

  it.each([
    ['gone', undefined],
    ['no longer JSON', '{"root":'],
    ['another reply than its tag names', '{"root":"/other"}'],
  ])('a kept reply whose body is %s is asked for again in full', async (_, body) => {
    const { entries, storage } = page();
    const keeper = cacheKeeper(storage)!;
    await firstLoad(keeper);
    const [key] = entries.keys();
    if (body === undefined) entries.delete(key);
    else entries.set(key, new Response(body, { headers: { ETag: body.includes('other') ? '"b-1"' : '"a-1"' } }));
    const fetched = answers([304, null, '"a-1"'], [200, '{"root":"/fresh"}', '"a-3"']);
    expect(await postUnlessUnchanged('library_info', {}, args, null, keeper)).toEqual({
      value: { root: '/fresh' },
      tag: '"a-3"',
    });
    expect(offered(fetched)).toEqual(['"a-1"', null]);
    await vi.waitFor(() => expect(keeper.tag('library_info')).toBe('"a-3"'));
  });

  // A check as the library's: a root must be named; the checked value says it was checked.
  const checked = (value: unknown) => {
    const root = (value as { root?: unknown } | null)?.root;
    if (typeof root !== 'string') throw new Error('The reply of library_info is not valid (root).');
    return { root, checked: true };
  };

  it('checks the kept reply while the back end is asked, and answers it checked on 304', async () => {
    const keeper = cacheKeeper(page().storage)!;
    await firstLoad(keeper);
    const read = vi.fn(checked);
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        await vi.waitFor(() => expect(read).toHaveBeenCalledWith({ root: '/kept' }));
        return new Response(null, { status: 304, headers: { ETag: '"a-1"' } });
      }),
    );
    expect(await postUnlessUnchanged('library_info', {}, args, null, keeper, read)).toEqual({
      value: { root: '/kept', checked: true },
      tag: '"a-1"',
    });
    expect(read).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['kept', 304],
    ['full', 200],
  ])('lets a task that waits meanwhile run between the steps of reading a %s reply', async (_, status) => {
    const keeper = cacheKeeper(page().storage)!;
    await firstLoad(keeper);
    const steps: string[] = [];
    const read = vi.fn((value: unknown) => {
      steps.push('checked');
      return checked(value);
    });
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        // A click that comes while the reply is on its way.
        setTimeout(() => steps.push('click'), 0);
        return status === 304
          ? new Response(null, { status, headers: { ETag: '"a-1"' } })
          : new Response('{"root":"/fresh"}', { status, headers: { ETag: '"a-2"' } });
      }),
    );
    const reply = await postUnlessUnchanged('library_info', {}, args, null, keeper, read);
    expect(reply).toEqual({
      value: { root: status === 304 ? '/kept' : '/fresh', checked: true },
      tag: expect.any(String),
    });
    expect(steps).toEqual(['click', 'checked']);
  });

  it('refuses a full reply the check refuses with its sentence, and keeps none of it', async () => {
    const { entries, storage } = page();
    const keeper = cacheKeeper(storage)!;
    answers([200, '{"root":7}', '"a-1"']);
    await expect(postUnlessUnchanged('library_info', {}, args, null, keeper, checked)).rejects.toThrow(
      'The reply of library_info is not valid (root).',
    );
    await vi.waitFor(() => expect(entries.size).toBe(0));
    expect(keeper.tag('library_info')).toBeNull();
  });

  it('asks in full for a reply whose kept body the check now refuses', async () => {
    const keeper = cacheKeeper(page().storage)!;
    await firstLoad(keeper);
    // The page's check has changed since the reply was kept.
    const stricter = (value: unknown) => {
      const read = checked(value);
      if (read.root === '/kept') throw new Error('The reply of library_info is not valid (root).');
      return read;
    };
    const fetched = answers([304, null, '"a-1"'], [200, '{"root":"/fresh"}', '"a-3"']);
    expect(await postUnlessUnchanged('library_info', {}, args, null, keeper, stricter)).toEqual({
      value: { root: '/fresh', checked: true },
      tag: '"a-3"',
    });
    expect(offered(fetched)).toEqual(['"a-1"', null]);
  });

  it('a page holding a text of its own offers its tag and is told it is unchanged', async () => {
    const keeper = cacheKeeper(page().storage)!;
    await firstLoad(keeper);
    const fetched = answers([304, null, '"a-9"']);
    expect(await postUnlessUnchanged('library_info', {}, args, '"a-9"', keeper)).toBe('unchanged');
    expect(offered(fetched)).toEqual(['"a-9"']);
  });

  it('keeps nothing from a refusal', async () => {
    const keeper = cacheKeeper(page().storage)!;
    answers([400, 'Library lock failed', null]);
    await expect(postUnlessUnchanged('library_info', {}, args, null, keeper)).rejects.toBe('Library lock failed');
    expect(keeper.tag('library_info')).toBeNull();
  });
});
