import { describe, expect, it } from 'vitest';
import { checkReply } from '../lib/replies';
import { librarySnapshot, originalReply } from './schema';
import { readOriginal, readSnapshot } from './large-replies';

const source = {
  id: 'disk-item-s',
  project: 'disk-project-1',
  title: 'Report',
  body: 'text',
  kind: 'source',
  format: 'PDF',
  status: 'Ready',
  origin: 'upload',
  extent: '3 pages',
  classification: { group: 'Grid', label: 'Outage', origin: 'user' },
  pages: 3,
};
const deliverable = {
  id: 'disk-item-d',
  project: 'disk-project-1',
  title: 'Note',
  body: '# Note',
  kind: 'deliverable',
  format: 'Note',
  sources: ['disk-item-s'],
  createdAt: '2026-12-01T08:00:00.000Z',
  modifiedAt: '2026-12-02T08:00:00.000Z',
};
const chat = { id: 'disk-item-c', project: 'disk-project-1', title: 'Chat', body: '', kind: 'chat' };

function reply(change: (snapshot: Record<string, unknown>) => void = () => {}): Record<string, unknown> {
  const snapshot: Record<string, unknown> = {
    root: '/home/person/Library',
    projects: [{ id: 'disk-project-1', name: 'Morvane', color: 'blue' }],
    items: [structuredClone(source), structuredClone(deliverable), structuredClone(chat)],
    edits: { 'disk-item-d': { favourite: true } },
    paths: { 'disk-item-s': 'Sources/r.pdf', 'disk-item-d': 'Deliverables/n.md', 'disk-item-c': 'Sessions/c.json' },
    openable: ['disk-item-s'],
    directories: { 'disk-project-1': [] },
    issues: {},
    workflows: {},
    revisions: { 'disk-item-s': 'r1', 'disk-item-d': 'r2', 'disk-item-c': 'r3' },
  };
  change(snapshot);
  return snapshot;
}

const item = (snapshot: Record<string, unknown>, index: number) => (snapshot.items as Record<string, unknown>[])[index];

// A read's value, or its error sentence.
function answer(read: () => unknown): unknown {
  try {
    return read();
  } catch (error) {
    return (error as Error).message;
  }
}

const bySchema = (value: unknown) => answer(() => checkReply('library_info', librarySnapshot, value));
const byReader = (value: unknown) => answer(() => readSnapshot('library_info', value));

describe('readSnapshot', () => {
  it.each([
    ['a whole snapshot', reply()],
    [
      'optional members left out',
      reply((s) => ['openable', 'directories', 'issues', 'workflows'].forEach((key) => delete s[key])),
    ],
    ['a deliverable without times', reply((s) => (delete item(s, 1).createdAt, delete item(s, 1).modifiedAt))],
    [
      'a source without extent or classification',
      reply((s) => Object.assign(item(s, 0), { extent: null, classification: null })),
    ],
    [
      'a classification with an extra member',
      reply((s) =>
        Object.assign(item(s, 0), { classification: { group: 'G', label: 'L', origin: 'model', score: 1 } }),
      ),
    ],
    ['a project with an extra member', reply((s) => Object.assign((s.projects as object[])[0], { pinned: true }))],
    ['an unknown top-level member', reply((s) => (s.extra = 1))],
    ['an empty root', reply((s) => (s.root = ''))],
    ['items that are not a list', reply((s) => (s.items = {}))],
    ['an item that is null', reply((s) => (s.items as unknown[]).push(null))],
    ['an unknown kind', reply((s) => (item(s, 2).kind = 'folder'))],
    ['a source without extent', reply((s) => delete item(s, 0).extent)],
    ['an unknown status', reply((s) => (item(s, 0).status = 'Done'))],
    [
      'a classification of unknown origin',
      reply((s) => Object.assign(item(s, 0), { classification: { group: 'G', label: 'L', origin: 'agent' } })),
    ],
    ['a deliverable source that is a number', reply((s) => (item(s, 1).sources = [7]))],
    ['a null creation time', reply((s) => (item(s, 1).createdAt = null))],
    ['a title that is a number', reply((s) => (item(s, 2).title = 4))],
    ['a path that is a number', reply((s) => ((s.paths as Record<string, unknown>)['disk-item-d'] = 4))],
    ['revisions that are a list', reply((s) => (s.revisions = ['r1']))],
    ['openable ids that are numbers', reply((s) => (s.openable = [1]))],
    ['a bad edit record', reply((s) => (s.edits = { 'disk-item-d': { favourite: 'yes' } }))],
    ['a reply that is not an object', 'snapshot'],
    [
      'a path record with its own __proto__ member',
      reply((s) => (s.paths = JSON.parse('{"__proto__":"x","disk-item-d":"Deliverables/n.md"}'))),
    ],
  ])('answers as the schema does for %s', (_, value) => {
    expect(byReader(value)).toEqual(bySchema(value));
  });

  it('keeps the items, paths and revisions of the reply without copying them', () => {
    const value = reply();
    const read = readSnapshot('library_info', value);
    expect(read.items).toBe(value.items);
    expect(read.paths).toBe(value.paths);
    expect(read.revisions).toBe(value.revisions);
    expect(Object.keys(read)).toEqual(Object.keys(bySchema(value) as object));
  });
});

describe('readOriginal', () => {
  const file = (bytes: unknown, extra: Record<string, unknown> = {}) => ({
    name: 'report.pdf',
    type: 'application/pdf',
    bytes,
    ...extra,
  });

  it.each([
    ['a file', file([37, 80, 68, 70, 0, 255])],
    ['no file', null],
    ['an empty file', file([])],
    ['a file with an extra member', file([1], { size: 1 })],
    ['a byte over 255', file([256])],
    ['a negative byte', file([-1])],
    ['a fractional byte', file([1.5])],
    ['a byte written as text', file(['1'])],
    ['bytes that are not a list', file('JVBERi0=')],
    ['a name that is missing', { type: 'application/pdf', bytes: [1] }],
  ])('answers as the schema does for %s', (_, value) => {
    expect(answer(() => readOriginal(value))).toEqual(
      answer(() => checkReply('library_original', originalReply, value)),
    );
  });
});
