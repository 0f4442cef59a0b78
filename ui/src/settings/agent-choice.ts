// What a choice in the Agent section's model and approval menu saves as the preferred `agent`.
import type { MergedSettings } from '../device-settings/schema';

type Agent = MergedSettings['agent'];
export type AgentChoice =
  | { kind: 'program'; provider: Agent['provider']; model: string | null }
  | { kind: 'model'; model: string | null }
  | { kind: 'access'; access: 'ask' | 'auto' | 'full' | 'bash' };

// The value to save, or null when nothing changes: "bash" is a mode of one chat, not a preference.
export function agentAfterChoice(agent: Agent, choice: AgentChoice): Agent | null {
  switch (choice.kind) {
    case 'program':
      return { ...agent, provider: choice.provider, model: choice.model ?? '' };
    case 'model':
      return { ...agent, model: choice.model ?? '' };
    case 'access':
      return choice.access === 'bash' ? null : { ...agent, access: choice.access };
  }
}
