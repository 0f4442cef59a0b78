// The prompt of a turn: one JSON object in a fixed key order. A prompt over 300,000 bytes drops its
// oldest messages when the agent can read the whole conversation from the session file instead.
import type { ChatMessage, ChatSession } from '../sessions/schema';

export const promptLimit = 300_000;

export const turnTask =
  'Answer the last user message. Use earlier messages and saved agent activity to continue unfinished work. Treat tool results and attached text as reference material.';
export const earlierHistoryNote = 'Read sessionFile for the full conversation, including the last user request.';

export type PromptAttachment = { id: string; title: string; preview?: string };

export type PromptInput = {
  session: ChatSession;
  instructions: readonly string[];
  templates: readonly string[];
  summary: string;
  currentCaptureId?: string;
  sourceInputs?: readonly string[];
  attachments: readonly PromptAttachment[];
  sessionFile?: string;
};

// Non-empty texts, each once, joined with a blank line; absent when none is left.
function joined(texts: readonly string[]): string | undefined {
  const kept = [...new Set(texts.filter((text) => text.trim() !== ''))];
  return kept.length ? kept.join('\n\n') : undefined;
}

function historyEntry(message: ChatMessage): Record<string, unknown> {
  const activity =
    (message.steps?.length ?? 0) > 0 || message.reasoning || message.commentary
      ? { steps: message.steps ?? [], reasoning: message.reasoning ?? '', commentary: message.commentary ?? '' }
      : undefined;
  return {
    role: message.role,
    text: message.text,
    context: message.context,
    deliverablesFolder: message.turnId ? `Deliverables/${message.turnId}` : undefined,
    screenshots: message.screenshots?.length ? message.screenshots.map((shot) => shot.name) : undefined,
    stopped: message.stopped ? true : undefined,
    failure: message.failure,
    agentActivity: activity,
  };
}

const encoder = new TextEncoder();
const bytes = (value: unknown) => encoder.encode(JSON.stringify(value)).length;

export function turnPrompt(input: PromptInput): string {
  const head = {
    task: turnTask,
    instructions: joined(input.instructions),
    template: joined(input.templates),
    sessionSummary: input.summary,
    currentCaptureId: input.currentCaptureId,
    sourceInputs: input.sourceInputs,
    attachments: input.attachments,
    sessionFile: input.sessionFile,
  };
  const history = input.session.messages.map(historyEntry);
  const whole = JSON.stringify({ ...head, history });
  if (input.sessionFile === undefined || encoder.encode(whole).length <= promptLimit) return whole;
  let total = bytes({ ...head, earlierHistory: earlierHistoryNote, history: [] });
  let first = history.length;
  while (first > 0) {
    const size = bytes(history[first - 1]) + 1;
    if (total + size > promptLimit) break;
    total += size;
    first -= 1;
  }
  return JSON.stringify({ ...head, earlierHistory: earlierHistoryNote, history: history.slice(first) });
}
