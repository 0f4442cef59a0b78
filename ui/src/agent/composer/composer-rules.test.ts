import { beforeEach, describe, expect, it } from 'vitest';
import { addToNewDraft, readOptions, writeOptions, withIds, defaultOptions, draftKey } from './drafts';
import { chosenProgram, customModelId, readinessMessage } from './models';

const memory = new Map<string, string>();
beforeEach(() => {
  memory.clear();
  const storage = {
    getItem: (key: string) => memory.get(key) ?? null,
    setItem: (key: string, value: string) => void memory.set(key, value),
    removeItem: (key: string) => void memory.delete(key),
  };
  Object.assign(globalThis, { sessionStorage: storage });
});

describe('custom model ids', () => {
  it.each([
    ['-x', null],
    ['a', 'a'],
    [' gpt-6.2:preview/x ', 'gpt-6.2:preview/x'],
    ['a'.repeat(180), 'a'.repeat(180)],
    ['a'.repeat(181), null],
    ['a b', null],
  ])('%j', (text, expected) => {
    expect(customModelId(text)).toBe(expected);
  });
});

describe('draft options', () => {
  const key = draftKey({ kind: 'new', project: 'disk-project-1' });

  it('removes options that set only a model, and reads damaged options as the defaults', () => {
    writeOptions(key, { model: 'gpt-6.2-sol' });
    expect(memory.has(`${key}.options`)).toBe(false);
    memory.set(`${key}.options`, '{"ids":"x"}');
    expect(readOptions(key)).toEqual(defaultOptions);
  });

  it('sets omitCapture when the capture leaves the ids and clears it when picked again', () => {
    const picked = withIds(defaultOptions, ['cap', 'a'], 'cap');
    const removed = withIds(picked, ['a'], 'cap');
    expect(removed.omitCapture).toBe(true);
    expect(withIds(removed, ['b'], 'cap').omitCapture).toBe(true);
    expect(withIds(removed, ['cap'], 'cap').omitCapture).toBe(false);
  });

  it('adds to the new-chat draft up to eight items, the text once', () => {
    for (let n = 0; n < 8; n += 1) expect(addToNewDraft('disk-project-1', `i${n}`, 'Ask about it')).toBe(true);
    expect(addToNewDraft('disk-project-1', 'i9', 'Ask about it')).toBe(false);
    expect(addToNewDraft('disk-project-1', 'i3', 'More')).toBe(true);
    expect(readOptions(key).ids[0]).toBe('i7');
    expect(memory.get(key)).toBe('Ask about it\n\nMore');
  });
});

describe('program choice and readiness', () => {
  const settings = { provider: 'claude' as const, model: '', access: 'ask' as const };
  it('falls back to the ready program for a new chat without a draft program', () => {
    expect(chosenProgram(null, undefined, settings, { claude: 'signedOut', codex: 'ready' })).toBe('codex');
    expect(chosenProgram(null, undefined, settings, { claude: 'unknown', codex: 'unknown' })).toBe('claude');
    expect(chosenProgram(null, 'claude', settings, { claude: 'signedOut', codex: 'ready' })).toBe('claude');
    expect(chosenProgram(null, undefined, settings, undefined)).toBe('claude');
  });
  it.each([
    [undefined, 'codex', 'Checking agent connections…'],
    [
      { claude: 'ready', codex: 'unavailable' },
      'codex',
      'Codex CLI is unavailable. Install Codex on this device. Then check the connection again.',
    ],
    [{ claude: 'signedOut', codex: 'ready' }, 'claude', 'Sign in to Claude Code or add its API key.'],
    [{ claude: 'unknown', codex: 'ready' }, 'claude', 'Could not check the Claude Code connection.'],
    [{ claude: 'ready', codex: 'ready' }, 'claude', ''],
  ] as const)('%j for %s', (readiness, program, text) => {
    expect(readinessMessage(readiness, program)).toBe(text);
  });
});
