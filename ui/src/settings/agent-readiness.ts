// What the settings show about whether each agent program can start a new chat: the status line, the
// authentication and CLI texts. The value itself is the agent composer's one readiness store.
import { z } from 'zod';
import { desktopMode } from '../bridge/bridge';
import type { Readiness, ReadinessState } from '../agent/composer/models';
import { readiness, useReadiness } from '../agent/composer/readiness-store';
import type { CredentialRow } from './credentials';

export type AgentProvider = 'claude' | 'codex';
export type { Readiness } from '../agent/composer/models';
export type ReadinessValue = ReadinessState;

export const programNames: Record<AgentProvider, string> = { claude: 'Claude Code', codex: 'Codex' };
// The credential that lets each program run without a signed-in account.
export const programKeys = { claude: 'anthropic', codex: 'openai' } as const;

export const cliStatusReply = z.looseObject({ usable: z.boolean(), installed: z.boolean() });
export const claudeAccountReply = z.boolean().nullable();
export { codexAccountReply, type CodexAccount } from '../agent/composer/readiness';

export const agentReadiness = readiness;

// The readiness value; in desktop mode the first reader starts the check.
export function useAgentReadiness(): ReadinessValue {
  return useReadiness(desktopMode);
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
export function authenticationText(
  rows: readonly CredentialRow[] | null,
  readFailed: boolean,
  provider: AgentProvider,
  readiness: Readiness | undefined,
): string {
  if (!rows) return readFailed ? 'Status unavailable' : 'Checking…';
  const row = rows.find((candidate) => candidate.provider === programKeys[provider]);
  if (row?.saved) return 'Saved API key';
  if (row?.environment) return 'Environment API key';
  if (readiness === 'unavailable') return 'CLI unavailable';
  if (readiness === 'signedOut') return 'Sign-in required';
  if (readiness === 'ready')
    return row && !row.storeAvailable ? 'Signed-in CLI account · key store unavailable' : 'Signed-in CLI account';
  return 'Connection unverified';
}

export type CliState = 'Checking' | 'Desktop only' | 'Installed' | 'Incompatible' | 'Unavailable' | 'Unknown';

export function cliState(reply: z.output<typeof cliStatusReply>): CliState {
  return reply.usable ? 'Installed' : reply.installed ? 'Incompatible' : 'Unavailable';
}

export function claudeAccountText(signedIn: boolean | null): string {
  return signedIn === null ? 'Unavailable' : signedIn ? 'Signed in' : 'Signed out';
}
