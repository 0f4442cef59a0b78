// The live progress of the turns this page follows, and the turn ids it is starting or following.
import { z } from 'zod';
import { toolStep, type ToolStep } from '../sessions/schema';

// Optional fields may arrive as null; null reads as absent.
export const turnProgress = z.object({
  steps: z
    .array(toolStep)
    .nullish()
    .transform((steps) => steps ?? undefined),
  replyText: z.string(),
  reasoning: z
    .string()
    .nullish()
    .transform((text) => text ?? undefined),
  characters: z.number(),
  awaitingApproval: z.boolean(),
  receiving: z.boolean(),
});
export type TurnProgress = {
  steps: ToolStep[];
  replyText: string;
  reasoning?: string;
  characters: number;
  awaitingApproval: boolean;
  receiving: boolean;
};

export const turnTranscript = z.object({
  reply: z.union([z.object({ Ok: z.string() }), z.object({ Err: z.string() })]),
  steps: z.array(toolStep),
  commentary: z.string(),
  reasoning: z.string(),
});
export type TurnTranscript = z.output<typeof turnTranscript>;

export const idleProgress: TurnProgress = {
  steps: [],
  replyText: '',
  characters: 0,
  awaitingApproval: false,
  receiving: false,
};

export class ProgressStore {
  #entries = new Map<string, TurnProgress>();
  #subscribers = new Set<() => void>();
  readonly running = new Set<string>();

  subscribe = (subscriber: () => void): (() => void) => {
    this.#subscribers.add(subscriber);
    return () => this.#subscribers.delete(subscriber);
  };

  get(turnId: string | undefined): TurnProgress {
    return (turnId && this.#entries.get(turnId)) || idleProgress;
  }

  following(turnId: string | undefined): boolean {
    return turnId !== undefined && this.running.has(turnId);
  }

  // Takes one channel message; one that fails its check is ignored.
  receive(turnId: string, message: unknown): void {
    const parsed = turnProgress.safeParse(message);
    if (!parsed.success) return;
    const { steps, ...rest } = parsed.data;
    this.#entries.set(turnId, { ...rest, steps: steps ?? this.#entries.get(turnId)?.steps ?? [] });
    this.#notify();
  }

  remove(turnId: string): void {
    if (this.#entries.delete(turnId)) this.#notify();
  }

  // Running-set changes show in the views too (the Stop button, the live panel).
  notify(): void {
    this.#notify();
  }

  #notify(): void {
    for (const subscriber of [...this.#subscribers]) subscriber();
  }
}
