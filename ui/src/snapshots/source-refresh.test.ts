import { describe, expect, it } from 'vitest';
import { row } from './fixtures';
import {
  refreshBlockedReason,
  refreshLabel,
  refreshTarget,
  sourceEnabled,
  type SourceSwitches,
} from './source-refresh';

describe('per-source refresh', () => {
  it.each<[string, string | null, SourceSwitches, boolean, string | null]>([
    ['eex', '2026-03-05', { eex: true }, true, 'This source cannot be refreshed individually.'],
    ['somethingElse', null, {}, false, 'This source cannot be refreshed individually.'],
    ['elexon', null, {}, false, 'Enable this source in Settings → Data sources.'],
    ['netzSolar', '2026-03-05', { netzProjections: false }, true, 'Enable this source in Settings → Data sources.'],
    ['storage', null, {}, false, 'Select a reporting day first.'],
    ['netzSolar', '2026-03-05', { netzProjections: true }, false, 'Open the desktop app to refresh this source.'],
    ['marketBoard', '2026-03-05', {}, true, null],
    ['copernicusPecd', '2026-03-05', {}, true, null],
  ])('%s on %s', (key, day, switches, desktop, reason) => {
    expect(refreshBlockedReason(key, day, switches, desktop)).toBe(reason);
  });

  it('names the source and day', () => {
    expect(refreshLabel('prices', '2026-03-05')).toBe('Refresh Day-ahead prices for 5 Mar 2026');
    expect(refreshLabel('marketBoard', null)).toBe('Refresh Market board');
  });

  it('shares one switch among the operator sources', () => {
    expect(sourceEnabled('netzWindOffshore', { netzProjections: true })).toBe(true);
    expect(sourceEnabled('fingrid', { fingrid: false })).toBe(false);
  });

  it('names a capture only when it was saved for that day', () => {
    const forDay = row('a', { requestedDate: '2026-03-05' });
    const latest = row('b', { boardDay: '2026-03-06' });
    expect(refreshTarget('2026-03-05', undefined, [forDay, latest])).toBe(forDay.id);
    expect(refreshTarget('2026-03-05', latest, [])).toBeUndefined();
    expect(refreshTarget('2026-03-05', undefined, [])).toBeUndefined();
  });
});
