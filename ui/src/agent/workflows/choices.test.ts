import { describe, expect, it } from 'vitest';
import { filterChoices, mentionAt, type Choice } from './choices';

const skill = (name: string, source = 'Project skills'): Choice => ({
  id: `r/${name}`,
  name,
  source,
  project: 'disk-project-1',
  provider: 'claude',
});

describe('mentions', () => {
  it.each([
    ['see /', 5, { start: 4, query: '' }],
    ['a/b', 3, null],
    ['/rev', 4, { start: 0, query: 'rev' }],
    ['use $infra now', 10, { start: 4, query: 'infra' }],
    ['use $infra now', 8, null],
    ['see /9', 6, null],
    ['see /é.x:1', 10, { start: 4, query: 'é.x:1' }],
  ])('%j with the caret at %i', (text, caret, expected) => {
    expect(mentionAt(text, caret)).toEqual(expected);
  });
});

describe('filter order', () => {
  const choices: Choice[] = ['deliverable', 'compare', 'infrastructure', skill('Review notes'), skill('review')];
  it.each([
    ['REVIEW', ['review', 'infrastructure', 'Review notes']],
    ['infrastructure', ['infrastructure']],
    ['review infra', ['infrastructure']],
    ['', ['deliverable', 'compare', 'infrastructure', 'Review notes', 'review']],
  ])('%j', (query, expected) => {
    const names = filterChoices(choices, query).map((choice) => (typeof choice === 'string' ? choice : choice.name));
    expect(names).toEqual(expected);
  });
});
