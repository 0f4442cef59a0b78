import { describe, expect, it } from 'vitest';
import { ReadinessStore } from './readiness';

function store(replies: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: string[] = [];
  const readiness = new ReadinessStore(async (command, args = {}) => {
    calls.push(command);
    const reply = replies[command];
    if (!reply) throw `no ${command}`;
    return reply(args);
  });
  const settled = () =>
    new Promise<void>((resolve) => {
      const stop = readiness.subscribe(() => {
        if (readiness.get()) {
          stop();
          resolve();
        }
      });
    });
  return { readiness, calls, settled };
}

describe('agent readiness', () => {
  it.each([
    [
      'a key in the environment',
      {
        read_data_credentials: () => [{ provider: 'anthropic', saved: false, environment: true }],
        project_cli_status: () => ({ usable: true }),
      },
      'ready',
    ],
    ['no program', { read_data_credentials: () => [], project_cli_status: () => ({ usable: false }) }, 'unavailable'],
    [
      'signed out',
      {
        read_data_credentials: () => [],
        project_cli_status: () => ({ usable: true }),
        project_claude_account: () => false,
      },
      'signedOut',
    ],
    [
      'no account answer',
      {
        read_data_credentials: () => [],
        project_cli_status: () => ({ usable: true }),
        project_claude_account: () => null,
      },
      'unknown',
    ],
    [
      'credentials failing their check count as none',
      {
        read_data_credentials: () => [{ provider: 'anthropic' }],
        project_cli_status: () => ({ usable: true }),
        project_claude_account: () => true,
      },
      'ready',
    ],
    ['a failing status', { read_data_credentials: () => [] }, 'unknown'],
  ])('%s', async (_name, replies, claude) => {
    const { readiness, settled } = store(replies as Record<string, () => unknown>);
    const done = settled();
    await done;
    expect(readiness.get()?.claude).toBe(claude);
  });

  it('forgets the value and checks again', async () => {
    let usable = false;
    const { readiness, settled } = store({
      read_data_credentials: () => [],
      project_cli_status: () => ({ usable }),
      project_codex_account: () => ({ signedIn: true, signingIn: false, signInError: null }),
    });
    await settled();
    expect(readiness.get()?.codex).toBe('unavailable');
    usable = true;
    readiness.checkAgain();
    expect(readiness.get()).toBeUndefined();
    await settled();
    expect(readiness.get()?.codex).toBe('ready');
  });
});
