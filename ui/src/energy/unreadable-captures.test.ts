// The background check of stored captures: one read at a time for the whole page, each capture once,
// and the captures the person has in view ahead of the rest.
import { describe, expect, it } from 'vitest';
import { checkFirst, checkStoredCaptures, unreadableCaptures } from './unreadable-captures';

const good = {
  capturedAt: '2026-03-02T12:00:00Z',
  countries: [{ code: 'DK', name: 'Denmark', region: 'Nordics', metrics: [], notes: [] }],
  sources: [],
};

// A back end whose reads answer only when the test lets them, so the test sees what waits.
function slowBackEnd() {
  const reads: string[] = [];
  const answers: (() => void)[] = [];
  let open = 0;
  let most = 0;
  const invoke = async (command: string, args: Record<string, unknown> = {}) => {
    expect(command).toBe('read_cited_energy_snapshot');
    reads.push(String(args.id));
    most = Math.max(most, ++open);
    await new Promise<void>((answer) => answers.push(answer));
    open--;
    return String(args.id).endsWith('bad') ? { ...good, countries: 'none' } : good;
  };
  // Answers every read until the check has nothing left to read.
  const answerAll = async () => {
    for (let rounds = 0; rounds < 100; rounds++) {
      await new Promise((next) => setTimeout(next));
      const answer = answers.shift();
      if (!answer && open === 0) return;
      answer?.();
    }
  };
  return { invoke, reads, answerAll, most: () => most };
}

describe('the background check of stored captures', () => {
  it('reads one capture at a time, each once, however often the list arrives', async () => {
    const backEnd = slowBackEnd();
    const ids = ['one-a', 'one-b', 'one-bad', 'one-c'];
    void checkStoredCaptures(backEnd.invoke, 'p', ids);
    void checkStoredCaptures(backEnd.invoke, 'p', ids);
    void checkStoredCaptures(backEnd.invoke, 'p', [...ids].reverse());
    await backEnd.answerAll();
    expect(backEnd.most()).toBe(1);
    expect([...backEnd.reads].sort()).toEqual([...ids].sort());
    expect(unreadableCaptures().get('one-bad')).toContain('countries');
    // A later list reads only the captures it adds.
    void checkStoredCaptures(backEnd.invoke, 'p', [...ids, 'one-d']);
    await backEnd.answerAll();
    expect(backEnd.reads.slice(ids.length)).toEqual(['one-d']);
  });

  it('reads the captures in view next, before the rest of the list', async () => {
    const backEnd = slowBackEnd();
    const ids = Array.from({ length: 8 }, (_, at) => `two-${at}`);
    void checkStoredCaptures(backEnd.invoke, 'p', ids);
    // The first read is under way; the person scrolls to the oldest rows (one of them already read).
    checkFirst(['two-0', 'two-6', 'two-7']);
    await backEnd.answerAll();
    expect(backEnd.reads).toEqual(['two-0', 'two-6', 'two-7', 'two-1', 'two-2', 'two-3', 'two-4', 'two-5']);
  });
});
