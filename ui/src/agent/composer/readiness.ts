// Whether each agent program can take a turn: one page-wide value with subscribers, checked once
// and again on request ("Check again" bumps the generation, so a check already running repeats).
import { z } from 'zod';
import { checkReply } from '../../lib/replies';
import type { Provider } from '../sessions/schema';
import type { Readiness, ReadinessState } from './models';

const credentials = z.array(z.looseObject({ provider: z.string(), saved: z.boolean(), environment: z.boolean() }));
const cliStatus = z.looseObject({ usable: z.boolean() });
export const codexAccountReply = z.looseObject({
  signedIn: z.boolean(),
  signingIn: z.boolean(),
  signInError: z.string().nullable(),
});
export type CodexAccount = z.output<typeof codexAccountReply>;

const keyProvider: Record<Provider, string> = { codex: 'openai', claude: 'anthropic' };

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export async function readCodexAccount(invoke: Invoke): Promise<CodexAccount> {
  return checkReply('project_codex_account', codexAccountReply, await invoke('project_codex_account', {}));
}

export class ReadinessStore {
  #invoke: Invoke;
  #value: ReadinessState;
  #generation = 0;
  #checking = false;
  #subscribers = new Set<() => void>();

  constructor(invoke: Invoke) {
    this.#invoke = invoke;
  }

  get = (): ReadinessState => this.#value;

  subscribe = (subscriber: () => void): (() => void) => {
    this.#subscribers.add(subscriber);
    if (this.#value === undefined) void this.#check();
    return () => this.#subscribers.delete(subscriber);
  };

  checkAgain(): void {
    this.#generation += 1;
    this.#value = undefined;
    this.#notify();
    void this.#check();
  }

  async #check(): Promise<void> {
    if (this.#checking) return;
    this.#checking = true;
    try {
      for (;;) {
        const generation = this.#generation;
        const saved = await this.#invoke('read_data_credentials', {})
          .then((reply) => checkReply('read_data_credentials', credentials, reply))
          .catch(() => []);
        const [claude, codex] = await Promise.all(
          (['claude', 'codex'] as const).map((program) => this.#program(program, saved)),
        );
        if (generation !== this.#generation) continue;
        this.#value = { claude, codex };
        this.#notify();
        return;
      }
    } finally {
      this.#checking = false;
    }
  }

  async #program(program: Provider, saved: z.output<typeof credentials>): Promise<Readiness> {
    try {
      const status = checkReply(
        'project_cli_status',
        cliStatus,
        await this.#invoke('project_cli_status', { provider: program, refresh: true }),
      );
      if (!status.usable) return 'unavailable';
      if (saved.some((entry) => entry.provider === keyProvider[program] && (entry.saved || entry.environment)))
        return 'ready';
      if (program === 'codex') return (await readCodexAccount(this.#invoke)).signedIn ? 'ready' : 'signedOut';
      const signedIn = await this.#invoke('project_claude_account', {});
      return signedIn === true ? 'ready' : signedIn === false ? 'signedOut' : 'unknown';
    } catch {
      return 'unknown';
    }
  }

  #notify(): void {
    for (const subscriber of [...this.#subscribers]) subscriber();
  }
}
