// A chat's approval rules on this device: full access, sandboxed Bash for Claude Code, and the
// hashes of exact commands the person allowed for good. Other windows follow through the storage event.
import { z } from 'zod';
import { checkStored, parseJson } from '../../lib/replies';
import { fire, windowEvents } from '../../registers/window-events';
import { readLocal, storageKeys, writeLocal } from '../../registers/storage-keys';
import type { Provider } from '../sessions/schema';

export const commandLimit = 256;

const chatRulesSchema = z.object({
  full: z.boolean().default(false),
  claudeBash: z.boolean().default(false),
  commands: z
    .array(z.string().regex(/^[0-9a-f]{64}$/))
    .max(commandLimit)
    .default([]),
});
export type ChatRules = z.output<typeof chatRulesSchema>;
export type RuleKey = { root: string; project: string; session: string };
export type AccessMode = 'ask' | 'auto' | 'bash' | 'full';

export const defaultRules: ChatRules = { full: false, claudeBash: false, commands: [] };

export const ruleStorageKey = (key: RuleKey) => storageKeys.approvals(key.root, key.project, key.session);

export function readRules(key: RuleKey): ChatRules {
  return checkStored(chatRulesSchema, parseJson(readLocal(ruleStorageKey(key)))) ?? defaultRules;
}

function writeRules(key: RuleKey, rules: ChatRules): void {
  if (!writeLocal(ruleStorageKey(key), JSON.stringify(rules)))
    throw new Error('The browser refused to store the approval rules.');
  fire(windowEvents.chatRules);
}

export function saveMode(key: RuleKey, mode: AccessMode, provider: Provider): void {
  const now = readRules(key);
  const next = { ...now, full: mode === 'full', claudeBash: provider === 'claude' ? mode === 'bash' : now.claudeBash };
  if (next.full !== now.full || next.claudeBash !== now.claudeBash) writeRules(key, next);
}

export function rememberCommand(key: RuleKey, hash: string): void {
  const now = readRules(key);
  if (now.commands.includes(hash)) return;
  if (now.commands.length >= commandLimit) throw new Error(`A chat keeps at most ${commandLimit} command approvals.`);
  writeRules(key, { ...now, commands: [...now.commands, hash] });
}

export function clearApprovals(key: RuleKey): void {
  writeRules(key, { ...readRules(key), commands: [], claudeBash: false });
}
