// A chat's conversation record as the page checks it. Unknown keys stay (at the top and in each
// message), so fields a newer page writes survive an older page's change.
import { z } from 'zod';

export const toolStep = z.looseObject({
  id: z.string(),
  tool: z.string(),
  detail: z.string(),
  output: z.string().optional(),
  status: z.enum(['running', 'done', 'error', 'unconfirmed']),
});

const contextEntry = z.looseObject({ id: z.string(), title: z.string() });
const screenshotRef = z.looseObject({ id: z.string(), name: z.string() });

export const chatMessage = z.looseObject({
  role: z.enum(['user', 'assistant']),
  text: z.string(),
  sentAt: z.string().optional(),
  context: z.array(contextEntry).optional(),
  sourceInputs: z.array(z.string()).optional(),
  turnId: z.string().optional(),
  screenshots: z.array(screenshotRef).optional(),
  skill: z.string().optional(),
  steps: z.array(toolStep).optional(),
  reasoning: z.string().optional(),
  commentary: z.string().optional(),
  stopped: z.boolean().optional(),
  failure: z.string().optional(),
});

export const chatSession = z.looseObject({
  id: z.string(),
  provider: z.enum(['claude', 'codex']),
  model: z.string().nullable().optional(),
  access: z.enum(['ask', 'auto', 'full']).optional(),
  workflow: z.enum(['deliverable', 'compare', 'infrastructure']).optional(),
  instructions: z.string(),
  template: z.string(),
  attachments: z.array(z.string()),
  messages: z.array(chatMessage),
  pending: z.string().optional(),
  projectRun: z.boolean().optional(),
  error: z.string().optional(),
});

export type ToolStep = z.output<typeof toolStep>;
export type ChatMessage = z.output<typeof chatMessage>;
export type ChatSession = z.output<typeof chatSession>;
export type Provider = ChatSession['provider'];

export function emptySession(id: string): ChatSession {
  return { id, provider: 'codex', instructions: '', template: '', attachments: [], messages: [] };
}

const titleLimit = 48;

// A new chat's title: the message's first line without leading full stops (and the spaces between
// them), else the first
// screenshot's name, else "New chat".
export function chatTitle(text: string, screenshots: readonly { name: string }[]): string {
  const firstLine = text.split(/\r?\n/, 1)[0] ?? '';
  const cut = [...firstLine.replace(/^[\s.]+/, '').trim()].slice(0, titleLimit).join('');
  if (cut) return cut;
  return screenshots[0]?.name || 'New chat';
}
