import { beforeEach, describe, expect, it } from 'vitest';
import { clearApprovals, commandLimit, readRules, rememberCommand, saveMode } from './chat-rules';

const memory = new Map<string, string>();
beforeEach(() => {
  memory.clear();
  Object.assign(globalThis, {
    localStorage: {
      getItem: (key: string) => memory.get(key) ?? null,
      setItem: (key: string, value: string) => void memory.set(key, value),
    },
  });
});

const key = { root: '/lib', project: 'disk-project-1', session: 'disk-item-c' };
const hash = (n: number) => n.toString(16).padStart(64, '0');

describe('chat rules', () => {
  it('stores under the JSON key and reads damaged values as the defaults', () => {
    saveMode(key, 'bash', 'claude');
    expect([...memory.keys()]).toEqual(['ampora.approvals.["/lib","disk-project-1","disk-item-c"]']);
    expect(readRules(key)).toEqual({ full: false, claudeBash: true, commands: [] });
    saveMode(key, 'full', 'codex');
    expect(readRules(key)).toEqual({ full: true, claudeBash: true, commands: [] });
    memory.set([...memory.keys()][0], '{"full":"yes"}');
    expect(readRules(key)).toEqual({ full: false, claudeBash: false, commands: [] });
  });

  it('keeps at most 256 command hashes, dropping duplicates; clearing keeps full access', () => {
    for (let n = 0; n < commandLimit; n += 1) rememberCommand(key, hash(n));
    rememberCommand(key, hash(3));
    expect(() => rememberCommand(key, hash(commandLimit))).toThrow('at most 256');
    expect(readRules(key).commands).toHaveLength(commandLimit);
    saveMode(key, 'full', 'claude');
    clearApprovals(key);
    expect(readRules(key)).toEqual({ full: true, claudeBash: false, commands: [] });
  });
});
