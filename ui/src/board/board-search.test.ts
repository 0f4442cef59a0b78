import { describe, expect, it } from 'vitest';
import { shownItems } from './board-search';
import { fullBounds } from './layout';

describe('board search', () => {
  it('shows everything at full bounds without a query or region', () => {
    const shown = shownItems('  ', null)!;
    expect(shown.bounds).toBe(fullBounds);
    expect(shown.zones.size).toBe(42);
  });

  it.each(['AT CH', 'ch ↔ at', 'AT-CH', 'AT>CH', 'DE-LU FR', 'fr–de-lu'])('reads "%s" as a border query', (query) => {
    const shown = shownItems(query, null)!;
    expect(shown.zones.size).toBe(2);
    expect(shown.routes.size).toBe(1);
  });

  it('matches a zone code exactly, countries by every word, and keeps to the region', () => {
    expect([...shownItems('no1', null)!.zones]).toEqual(['NO1']);
    expect([...shownItems('norway', null)!.zones].sort()).toEqual(['NO1', 'NO2', 'NO3', 'NO4', 'NO5']);
    expect([...shownItems('', ['SE'])!.zones].sort()).toEqual(['SE1', 'SE2', 'SE3', 'SE4']);
    expect(shownItems('norway', ['SE'])).toBeNull();
    expect(shownItems('atlantis', null)).toBeNull();
  });
});
