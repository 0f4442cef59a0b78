import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readPreferences, updatePreferences, writePreferences } from './use-pane-preferences';
import { revealPane } from './preferences';

const key = 'quillon.panes.v1.Test scope';

function memoryStorage(refuse: () => boolean) {
  const values = new Map<string, string>();
  return {
    values,
    getItem: (name: string) => values.get(name) ?? null,
    setItem: (name: string, value: string) => {
      if (refuse()) throw new DOMException('full', 'QuotaExceededError');
      values.set(name, value);
    },
  };
}

describe('pane preferences in browser storage', () => {
  let refuse = false;
  let storage: ReturnType<typeof memoryStorage>;
  const fired: string[] = [];

  beforeEach(() => {
    refuse = false;
    fired.length = 0;
    storage = memoryStorage(() => refuse);
    vi.stubGlobal('localStorage', storage);
    vi.stubGlobal('window', { dispatchEvent: (event: Event) => fired.push(event.type) });
  });

  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('writes a migrated record only when it changes, and announces each write', () => {
    storage.values.set(key, JSON.stringify({ hidden: [], sizes: {} }));
    updatePreferences('Test scope', (preferences) => preferences);
    expect(JSON.parse(storage.values.get(key)!)).toEqual({
      version: 3,
      hidden: ['deliverables', 'visualization'],
      order: ['canvas', 'item', 'chat'],
      sizes: {},
    });
    expect(fired).toEqual(['quillon-panel-preferences']);
    updatePreferences('Test scope', (preferences) => preferences);
    expect(fired).toHaveLength(1);
  });

  it('keeps a refused write in memory until a later write succeeds', () => {
    refuse = true;
    updatePreferences('Test scope', (preferences) => revealPane(preferences, 'deliverables'));
    expect(storage.values.has(key)).toBe(false);
    expect(readPreferences('Test scope').hidden).toEqual(['visualization']);
    refuse = false;
    writePreferences('Test scope', { ...readPreferences('Test scope'), hidden: [] });
    expect(JSON.parse(storage.values.get(key)!).hidden).toEqual([]);
    storage.values.set(key, JSON.stringify({ version: 3, hidden: ['chat'], sizes: {} }));
    expect(readPreferences('Test scope').hidden).toEqual(['chat']);
  });
});
