import { describe, expect, it } from 'vitest';
import { emptySession, type ChatMessage } from '../sessions/schema';
import { failureText } from './failure-text';
import { ProgressStore } from './progress';
import { earlierHistoryNote, promptLimit, turnPrompt } from './prompt';
import { declaredSourceIds } from './source-header';

describe('turn prompt size', () => {
  // Ten messages of about 40,000 bytes: well over the limit together.
  const messages: ChatMessage[] = Array.from({ length: 10 }, (_, index) => ({
    role: index % 2 ? 'assistant' : 'user',
    text: `${index}`.padEnd(40_000, 'x'),
  }));
  const input = (sessionFile?: string, extra: ChatMessage[] = []) => ({
    session: { ...emptySession('c'), messages: [...messages, ...extra] },
    instructions: ['Do it.', '', 'Do it.'],
    templates: [],
    summary: '',
    attachments: [],
    sessionFile,
  });

  it('keeps the newest messages that fit when a session file can give the rest', () => {
    const prompt = turnPrompt(input('Sessions/c.json'));
    expect(new TextEncoder().encode(prompt).length).toBeLessThanOrEqual(promptLimit);
    const parsed = JSON.parse(prompt);
    expect(Object.keys(parsed)).toEqual([
      'task',
      'instructions',
      'sessionSummary',
      'attachments',
      'sessionFile',
      'earlierHistory',
      'history',
    ]);
    expect(parsed.instructions).toBe('Do it.');
    expect(parsed.earlierHistory).toBe(earlierHistoryNote);
    expect(parsed.history.map((entry: { text: string }) => entry.text[0])).toEqual(['3', '4', '5', '6', '7', '8', '9']);
  });

  it('sends a 300,001-byte prompt whole without a session file, and cuts it with one', () => {
    const base = new TextEncoder().encode(turnPrompt({ ...input(), session: emptySession('c') })).length;
    const withFile = new TextEncoder().encode(turnPrompt({ ...input('f'), session: emptySession('c') })).length;
    // One message sized so the whole prompt is exactly 300,001 bytes.
    const fill = (size: number): ChatMessage => ({ role: 'user', text: 'y'.repeat(size) });
    const overhead =
      new TextEncoder().encode(turnPrompt({ ...input(), session: { ...emptySession('c'), messages: [fill(0)] } }))
        .length - base;
    const text = fill(promptLimit + 1 - base - overhead);
    const whole = turnPrompt({ ...input(), session: { ...emptySession('c'), messages: [text] } });
    expect(new TextEncoder().encode(whole).length).toBe(promptLimit + 1);
    expect(JSON.parse(whole).history).toHaveLength(1);
    const cut = JSON.parse(turnPrompt({ ...input('f'), session: { ...emptySession('c'), messages: [text] } }));
    expect(withFile).toBeGreaterThan(base);
    expect(cut.earlierHistory).toBe(earlierHistoryNote);
    expect(cut.history).toEqual([]);
  });

  it('writes saved activity, screenshots and the deliverables folder into history entries', () => {
    const message: ChatMessage = {
      role: 'user',
      text: 'Hi',
      turnId: 't1',
      screenshots: [{ id: 's', name: 'Shot' }],
      stopped: true,
      steps: [{ id: '1', tool: 'Read', detail: '', status: 'done' }],
    };
    const parsed = JSON.parse(turnPrompt({ ...input(), session: { ...emptySession('c'), messages: [message] } }));
    expect(parsed.history[0]).toEqual({
      role: 'user',
      text: 'Hi',
      deliverablesFolder: 'Deliverables/t1',
      screenshots: ['Shot'],
      stopped: true,
      agentActivity: { steps: message.steps, reasoning: '', commentary: '' },
    });
  });
});

describe('source headers', () => {
  const sources = new Set(['s1', 's2']);
  it.each([
    ['html with doctype, one foreign id', '<!DOCTYPE html>\n<!-- Ampora-Sources: ["s9"] -->', 'HTML', ['s1'], []],
    ['html with doctype', '  <!doctype html><!-- Ampora-Sources: ["s1","s1"] --><p>', 'html', ['s1', 's2'], ['s1']],
    ['chart header', '// Ampora-Sources: ["s2"]\nd3.select()', 'Visualization', ['s1', 's2'], ['s2']],
    ['chart without the colon', '//\tAmpora-Sources ["s2"]\n', 'Visualization', ['s2'], []],
    ['chart with bad JSON', '// Ampora-Sources: [s2]\n', 'Visualization', ['s2'], []],
    ['chart without a header, one input', 'd3.select()', 'Visualization', ['s1'], ['s1']],
    ['chart without a header, two inputs', 'd3.select()', 'Visualization', ['s1', 's2'], []],
    ['one input that is not a source', 'x', 'Note', ['c1'], []],
    ['other format, one input', '<!-- Ampora-Sources: ["s2"] -->', 'Note', ['s1'], ['s1']],
  ])('%s', (_name, body, format, inputs, expected) => {
    expect(declaredSourceIds(body, format, inputs, sources)).toEqual(expected);
  });
});

describe('failure texts', () => {
  it.each([
    [
      'HTTP 401 from the API',
      'claude',
      'Claude Code rejected the connection. Sign in again or replace the API key in Settings.',
    ],
    ['status4010', 'claude', 'status4010'],
    [
      'Request Unauthorised',
      'codex',
      'Codex rejected the connection. Sign in again or replace the API key in Settings.',
    ],
    ['unauthorizedAccess', 'codex', 'unauthorizedAccess'],
    [
      'error: invalid_api_key',
      'codex',
      'Codex rejected the connection. Sign in again or replace the API key in Settings.',
    ],
    [
      'Authentication-Error',
      'claude',
      'Claude Code rejected the connection. Sign in again or replace the API key in Settings.',
    ],
    ['authentication  error', 'claude', 'authentication  error'],
    ['Turn stopped.', 'claude', 'Turn stopped.'],
  ] as const)('%j', (error, provider, expected) => {
    expect(failureText(error, provider)).toBe(expected);
  });
});

describe('progress store', () => {
  it('ignores bad messages, reads null as absent and keeps the earlier steps', () => {
    const store = new ProgressStore();
    const step = { id: '1', tool: 'Read', detail: '', status: 'running' };
    store.receive('t', { steps: [step], replyText: '', characters: 0, awaitingApproval: false, receiving: false });
    store.receive('t', {
      steps: null,
      replyText: 'Hel',
      reasoning: null,
      characters: 3,
      awaitingApproval: false,
      receiving: true,
    });
    store.receive('t', { replyText: 5 });
    expect(store.get('t')).toEqual({
      steps: [step],
      replyText: 'Hel',
      characters: 3,
      awaitingApproval: false,
      receiving: true,
    });
    expect(store.get('other').replyText).toBe('');
  });
});
