// Provider ranges asked during this page's life: a request is answered from its pending or settled reply
// for an hour after it started, and a request that failed last time asks the back end to refresh.
export const rangeReuseMs = 3_600_000;
export const rangeEntries = 24;
export const failedKeys = 64;

type Entry = { startedAt: number; reply: Promise<unknown> };

export class RangeCache {
  private entries = new Map<string, Entry>();
  private failed = new Set<string>();

  constructor(private now: () => number = Date.now) {}

  static key(request: { provider: string; place: string; from: string; to: string }): string {
    return JSON.stringify({ provider: request.provider, place: request.place, from: request.from, to: request.to });
  }

  // The reply for the key: a fresh entry's, else a new request made with `refresh` true when the key
  // failed last time. A failure drops the entry and marks the key.
  request(key: string, ask: (refresh: boolean) => Promise<unknown>): Promise<unknown> {
    const kept = this.entries.get(key);
    if (kept && this.now() - kept.startedAt < rangeReuseMs) return kept.reply;
    this.entries.delete(key);
    const reply = ask(this.failed.has(key));
    const entry = { startedAt: this.now(), reply };
    this.entries.set(key, entry);
    while (this.entries.size > rangeEntries) this.entries.delete(this.entries.keys().next().value!);
    reply.catch(() => this.reject(key, entry));
    return reply;
  }

  succeeded(key: string): void {
    this.failed.delete(key);
  }

  // A fallback answer is not kept: the next request asks again.
  forget(key: string): void {
    this.entries.delete(key);
  }

  // A reply that failed, or that the history could not use: dropped, and the key marked failed.
  reject(key: string, entry?: Entry): void {
    if (!entry || this.entries.get(key) === entry) this.entries.delete(key);
    this.failed.delete(key);
    this.failed.add(key);
    while (this.failed.size > failedKeys) this.failed.delete(this.failed.values().next().value!);
  }
}

export const rangeCache = new RangeCache();
