import { describe, expect, it } from 'vitest';
import { checkEdition } from './edition-check';
import { edition } from './schema';
import { record } from './test-records';

describe('edition check', () => {
  const good = record('jrc-hydro:H1');
  it.each([
    ['a whole record', good, true],
    ['no capacity and no details', { ...good, capacity: undefined, details: undefined }, true],
    ['an unknown kind', { ...good, kind: 'nuclear' }, false],
    ['one coordinate', { ...good, coordinates: [1] }, false],
    ['a text capacity', { ...good, capacity: { value: '5', unit: 'MW' } }, false],
    ['an object detail', { ...good, details: { owner: { name: 'x' } } }, false],
    ['an empty id', { ...good, id: '' }, false],
    ['a numeric name', { ...good, name: 5 }, false],
  ])('agrees with the record schema on %s', (_, value, valid) => {
    expect(edition.safeParse([value]).success).toBe(valid);
    if (valid) expect(checkEdition([value])).toHaveLength(1);
    else expect(() => checkEdition([value])).toThrow(/^The bundled infrastructure database is not valid \(record 0: /);
  });
});
