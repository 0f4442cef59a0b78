import { describe, expect, it } from 'vitest';
import { fileDraft, isDirty, saveTitle, versionSources } from './drafts';

describe('visualization drafts', () => {
  it.each([
    ['flows.d3.js', 'flows'],
    ['  Flows.D3.JS ', 'Flows'],
    ['chart .d3.js', 'chart'],
    ['prices', 'prices'],
    ['.d3.js', ''],
  ])('saves %j as %j', (typed, saved) => expect(saveTitle(typed)).toBe(saved));

  it('compares the editor with the open file or with nothing', () => {
    const file = { title: 'flows.d3.js', body: 'code' };
    expect(fileDraft(file)).toEqual({ title: 'flows', source: 'code' });
    expect(isDirty({ title: 'flows', source: 'code' }, file)).toBe(false);
    expect(isDirty({ title: 'flows', source: 'code2' }, file)).toBe(true);
    expect(isDirty({ title: '', source: '' }, null)).toBe(false);
  });

  it.each([
    ['declared ids that are project sources', '// Ampora-Sources: ["a","x","a"]\ncode', ['b'], ['a']],
    ['the file sources without a header', 'code', ['b', 'gone'], ['b']],
    ['a header that is not first', 'code\n// Ampora-Sources: ["a"]', ['b'], ['b']],
    ['an unreadable header', '// Ampora-Sources: [a\ncode', ['b'], ['b']],
  ])('%s', (_name, code, fallback, expected) =>
    expect(versionSources(code, fallback, new Set(['a', 'b']))).toEqual(expected),
  );
});
