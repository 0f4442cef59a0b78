// Page-wide caches of the site context: a bounded number of entries, the oldest dropped first, one
// pending request per key, and a lifetime per entry that a forced request skips.
export class ContextCache<T> {
  readonly #entries = new Map<string, { value: T; expiry: number }>();
  readonly #pending = new Map<string, Promise<T>>();

  constructor(
    private readonly limit: number,
    private readonly lifetime: (value: T, now: number) => number,
    private readonly now: () => number = Date.now,
  ) {}

  peek(key: string): T | undefined {
    return this.#entries.get(key)?.value;
  }

  get(key: string, load: () => Promise<T>, force = false): Promise<T> {
    const kept = this.#entries.get(key);
    if (kept && !force && kept.expiry > this.now()) return Promise.resolve(kept.value);
    const waiting = this.#pending.get(key);
    if (waiting) return waiting;
    const request = load().then(
      (value) => {
        this.#pending.delete(key);
        this.#entries.delete(key);
        this.#entries.set(key, { value, expiry: this.now() + this.lifetime(value, this.now()) });
        while (this.#entries.size > this.limit) this.#entries.delete(this.#entries.keys().next().value!);
        return value;
      },
      (error: unknown) => {
        this.#pending.delete(key);
        throw error;
      },
    );
    this.#pending.set(key, request);
    return request;
  }
}
