// Whether each agent program can start a new chat: one page-wide value, checked from the saved
// credentials, each program's CLI and its account, with a generation counter so that a check asked
// for while one runs is not answered with the older result.
import { useEffect, useSyncExternalStore } from 'react';
import { z } from 'zod';
import { desktopMode, invoke } from '../bridge/bridge';
import { checkReply } from '../lib/replies';
import { credentialRows, type CredentialRow } from './credentials';

export type AgentProvider = 'claude' | 'codex';
export type Readiness = 'ready' | 'unavailable' | 'signedOut' | 'unknown';
export type ReadinessValue = Record<AgentProvider, Readiness> | undefined;

export const programNames: Record<AgentProvider, string> = { claude: 'Claude Code', codex: 'Codex' };
// The credential that lets each program run without a signed-in account.
export const programKeys = { claude: 'anthropic', codex: 'openai' } as const;

export const cliStatusReply = z.looseObject({ usable: z.boolean(), installed: z.boolean() });
export const claudeAccountReply = z.boolean().nullable();
export const codexAccountReply = z.looseObject({ signedIn: z.boolean(), signingIn: z.boolean(), signInError: z.string().nullable() });
export type CodexAccount = z.output<typeof codexAccountReply>;

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

async function readRows(send: Invoke): Promise<CredentialRow[]> {
  try {
    return checkReply('read_data_credentials', credentialRows, await send('read_data_credentials'));
  } catch {
    return [];
  }
}

async function programReadiness(send: Invoke, provider: AgentProvider, rows: readonly CredentialRow[]): Promise<Readiness> {
  try {
    const cli = checkReply('project_cli_status', cliStatusReply, await send('project_cli_status', { provider, refresh: true }));
    if (!cli.usable) return 'unavailable';
    if (rows.some((row) => row.provider === programKeys[provider] && (row.saved || row.environment))) return 'ready';
    const signedIn =
      provider === 'codex'
        ? checkReply('project_codex_account', codexAccountReply, await send('project_codex_account')).signedIn
        : checkReply('project_claude_account', claudeAccountReply, await send('project_claude_account'));
    return signedIn === true ? 'ready' : signedIn === false ? 'signedOut' : 'unknown';
  } catch {
    return 'unknown';
  }
}

// One check of both programs, the credentials read once for both.
export async function checkReadiness(send: Invoke): Promise<Record<AgentProvider, Readiness>> {
  const rows = await readRows(send);
  const [claude, codex] = await Promise.all([programReadiness(send, 'claude', rows), programReadiness(send, 'codex', rows)]);
  return { claude, codex };
}

export class ReadinessStore {
  #send: Invoke;
  #value: ReadinessValue = undefined;
  #generation = 0;
  #running = false;
  #subscribers = new Set<() => void>();

  constructor(send: Invoke) {
    this.#send = send;
  }

  get value(): ReadinessValue {
    return this.#value;
  }

  getValue = (): ReadinessValue => this.#value;

  subscribe = (subscriber: () => void): (() => void) => {
    this.#subscribers.add(subscriber);
    return () => this.#subscribers.delete(subscriber);
  };

  #publish(value: ReadinessValue): void {
    this.#value = value;
    for (const subscriber of [...this.#subscribers]) subscriber();
  }

  // Starts a check when no value is known and none runs.
  ensure(): void {
    if (this.#value === undefined && !this.#running) void this.#run();
  }

  // Forgets the value and checks again; a check already running checks again when it ends.
  recheck(): Promise<void> {
    this.#generation += 1;
    if (this.#value !== undefined) this.#publish(undefined);
    return this.#running ? Promise.resolve() : this.#run();
  }

  async #run(): Promise<void> {
    this.#running = true;
    try {
      for (;;) {
        const generation = this.#generation;
        const value = await checkReadiness(this.#send);
        if (generation === this.#generation) {
          this.#publish(value);
          return;
        }
      }
    } finally {
      this.#running = false;
    }
  }
}

export const agentReadiness = new ReadinessStore((command, args) => invoke(command, args));

// The readiness value; in desktop mode the first reader starts the check.
export function useAgentReadiness(): ReadinessValue {
  const value = useSyncExternalStore(agentReadiness.subscribe, agentReadiness.getValue);
  useEffect(() => {
    if (desktopMode) agentReadiness.ensure();
  }, []);
  return value;
}

// The program new chats use: the saved one, unless it is not ready while the other one is.
export function defaultProgram(saved: AgentProvider, readiness: ReadinessValue): AgentProvider {
  const other: AgentProvider = saved === 'claude' ? 'codex' : 'claude';
  if (readiness && readiness[saved] !== 'ready' && readiness[other] === 'ready') return other;
  return saved;
}

export function statusLine(saved: AgentProvider, readiness: Record<AgentProvider, Readiness>): string {
  const program = defaultProgram(saved, readiness);
  if (readiness[program] === 'ready') return `New chats use ${programNames[program]}.`;
  if (readiness[program] === 'unknown') return 'Check the connection before starting a new chat.';
  return 'Connect a provider to start a new chat.';
}

// How a program authenticates, first match: saved key, environment key, then what the check found.
export function authenticationText(rows: readonly CredentialRow[] | null, readFailed: boolean, provider: AgentProvider, readiness: Readiness | undefined): string {
  if (!rows) return readFailed ? 'Status unavailable' : 'Checking…';
  const row = rows.find((candidate) => candidate.provider === programKeys[provider]);
  if (row?.saved) return 'Saved API key';
  if (row?.environment) return 'Environment API key';
  if (readiness === 'unavailable') return 'CLI unavailable';
  if (readiness === 'signedOut') return 'Sign-in required';
  if (readiness === 'ready') return row && !row.storeAvailable ? 'Signed-in CLI account · key store unavailable' : 'Signed-in CLI account';
  return 'Connection unverified';
}

export type CliState = 'Checking' | 'Desktop only' | 'Installed' | 'Incompatible' | 'Unavailable' | 'Unknown';

export function cliState(reply: z.output<typeof cliStatusReply>): CliState {
  return reply.usable ? 'Installed' : reply.installed ? 'Incompatible' : 'Unavailable';
}

export function claudeAccountText(signedIn: boolean | null): string {
  return signedIn === null ? 'Unavailable' : signedIn ? 'Signed in' : 'Signed out';
}
