import { afterEach, describe, expect, it, vi } from 'vitest';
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

  // Chromium's Blob.text() of a body past the longest string resolves to '' without an error.
  it('refuses a reply longer than the page can read with a sentence, never as null', async () => {
    const size = 784_000_000;
    const blob = { size, text: async () => '' };
    const response = {
      ok: true,
      status: 200,
      statusText: 'OK',
      headers: new Headers({ 'Content-Length': String(size) }),
      blob: async () => blob,
    };
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => response),
    );
    await expect(postCommand('library_info', {}, { kind: 'json', args: {} })).rejects.toBe(
      'The reply of library_info is 784 MB, more than the page can read (536.9 MB). Move older captures or projects out of the library folder, then reload the page.',
    );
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
