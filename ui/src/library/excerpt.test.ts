import { describe, expect, it } from 'vitest';
import { readSnapshot } from './large-replies';
import { excerptOf, itemExcerpt } from './excerpt';
import { librarySnapshot, type LibraryItem } from './schema';

const encoded = (text: string) => new TextEncoder().encode(text);

const source = (body: string, bodyOmitted?: boolean): LibraryItem => ({
  id: 'disk-item-energy-country-day-1-DE',
  project: 'disk-project-1',
  title: 'Germany',
  body,
  kind: 'source',
  format: 'JSON',
  status: 'Ready',
  origin: 'Local file',
  extent: '12 bytes',
  classification: null,
  ...(bodyOmitted === undefined ? {} : { bodyOmitted }),
});

describe('excerptOf', () => {
  it.each([
    ['a short text is its own excerpt', encoded('{"a":1}'), '{"a":1}'],
    ['a long text keeps its first 16,000 characters', encoded('é'.repeat(20_000)), 'é'.repeat(16_000)],
    ['characters outside the basic plane count once', encoded('😀'.repeat(16_001)), '😀'.repeat(16_000)],
    ['bad bytes are replaced', new Uint8Array([0x6f, 0x6b, 0xff, 0x6f, 0x6b]), 'ok\uFFFDok'],
    ['a byte order mark stays', new Uint8Array([0xef, 0xbb, 0xbf, 0x61]), '\uFEFFa'],
  ])('%s', (_, bytes, excerpt) => {
    expect(excerptOf(bytes)).toBe(excerpt);
  });
});

describe('itemExcerpt', () => {
  it('reads the file of a source listed without its excerpt, and only then', async () => {
    const read: string[] = [];
    const readOriginal = async (id: string) => (read.push(id), new File(['{"day":"2026-01-01"}'], 'DE.json'));
    expect(await itemExcerpt(source('', true), readOriginal)).toBe('{"day":"2026-01-01"}');
    expect(await itemExcerpt(source('listed'), readOriginal)).toBe('listed');
    expect(read).toEqual(['disk-item-energy-country-day-1-DE']);
    expect(await itemExcerpt(source('', true), async () => null)).toBe('');
  });

  it('keeps the mark through the library reply', () => {
    const reply = { root: '/l', projects: [], items: [source('', true)], edits: {}, paths: {}, revisions: {} };
    expect(readSnapshot('library_info', reply).items[0]).toMatchObject({ body: '', bodyOmitted: true });
    expect(librarySnapshot.parse(reply).items[0]).toMatchObject({ body: '', bodyOmitted: true });
  });
});
