import { describe, expect, it } from 'vitest';
import { agentAfterChoice } from './agent-choice';
import { authenticationText, cliState, defaultProgram, statusLine, type Readiness } from './agent-readiness';
import type { CredentialRow } from './credentials';

const row = (provider: 'anthropic' | 'openai', flags: Partial<CredentialRow> = {}): CredentialRow => ({
  provider,
  saved: false,
  storage: null,
  environment: false,
  storeAvailable: true,
  ...flags,
});

describe('CLI row', () => {
  it.each([
    [{ usable: true, installed: true }, 'Installed'],
    [{ usable: false, installed: true }, 'Incompatible'],
    [{ usable: false, installed: false }, 'Unavailable'],
  ])('%j reads %s', (reply, state) => {
    expect(cliState(reply)).toBe(state);
  });
});

describe('authentication text', () => {
  it.each<[string, CredentialRow[] | null, boolean, Readiness | undefined, string]>([
    ['before the rows', null, false, undefined, 'Checking…'],
    ['rows failed', null, true, 'ready', 'Status unavailable'],
    ['a saved key', [row('anthropic', { saved: true, environment: true })], false, 'unavailable', 'Saved API key'],
    ['an environment key', [row('anthropic', { environment: true })], false, 'unavailable', 'Environment API key'],
    ['no CLI', [row('anthropic')], false, 'unavailable', 'CLI unavailable'],
    ['signed out', [row('anthropic')], false, 'signedOut', 'Sign-in required'],
    ['signed in', [row('anthropic')], false, 'ready', 'Signed-in CLI account'],
    [
      'signed in, store locked',
      [row('anthropic', { storeAvailable: false })],
      false,
      'ready',
      'Signed-in CLI account · key store unavailable',
    ],
    ['unknown', [row('anthropic')], false, 'unknown', 'Connection unverified'],
    ['still checking', [row('anthropic')], false, undefined, 'Connection unverified'],
  ])('%s', (_case, rows, failed, readiness, text) => {
    expect(authenticationText(rows, failed, 'claude', readiness)).toBe(text);
  });

  it('reads the OpenAI row for Codex', () => {
    expect(authenticationText([row('anthropic', { saved: true }), row('openai')], false, 'codex', 'signedOut')).toBe(
      'Sign-in required',
    );
  });
});

describe('status line and default program', () => {
  it.each<[string, 'claude' | 'codex', { claude: Readiness; codex: Readiness }, string]>([
    ['the saved program is ready', 'claude', { claude: 'ready', codex: 'ready' }, 'New chats use Claude Code.'],
    ['the other program stands in', 'claude', { claude: 'signedOut', codex: 'ready' }, 'New chats use Codex.'],
    [
      'unknown',
      'codex',
      { claude: 'unavailable', codex: 'unknown' },
      'Check the connection before starting a new chat.',
    ],
    ['neither', 'codex', { claude: 'unavailable', codex: 'signedOut' }, 'Connect a provider to start a new chat.'],
  ])('%s', (_case, saved, readiness, line) => {
    expect(statusLine(saved, readiness)).toBe(line);
  });

  it('keeps the saved program before readiness is known', () => {
    expect(defaultProgram('claude', undefined)).toBe('claude');
  });
});

describe('agent choice', () => {
  const agent = { provider: 'codex' as const, model: 'gpt-6.2-sol', access: 'auto' as const };
  it.each([
    [
      { kind: 'program' as const, provider: 'claude' as const, model: null },
      { provider: 'claude', model: '', access: 'auto' },
    ],
    [
      { kind: 'model' as const, model: 'gpt-6.1-terra' },
      { provider: 'codex', model: 'gpt-6.1-terra', access: 'auto' },
    ],
    [
      { kind: 'access' as const, access: 'full' as const },
      { provider: 'codex', model: 'gpt-6.2-sol', access: 'full' },
    ],
    [{ kind: 'access' as const, access: 'bash' as const }, null],
  ])('%j', (choice, saved) => {
    expect(agentAfterChoice(agent, choice)).toEqual(saved);
  });
});
