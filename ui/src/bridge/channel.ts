// Streaming channels: a page-made callback that the back end feeds numbered messages, delivered to
// the handler strictly in index order, then unregistered once the end marker's turn comes.

export type ChannelData = { index: number; message?: unknown; end?: boolean };

type Held = { end: true } | { end: false; message: unknown };

const open = new Map<number, Channel<never>>();
let lastId = 0;

// Errors thrown by a handler must not stop delivery, yet should still surface as uncaught errors.
function rethrowLater(error: unknown): void {
  setTimeout(() => {
    throw error;
  }, 0);
}

export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  #next = 0;
  #held = new Map<number, Held>();
  #closed = false;
  #rethrow: (error: unknown) => void;

  constructor(onmessage: (message: T) => void = () => {}, rethrow: (error: unknown) => void = rethrowLater) {
    this.id = ++lastId;
    this.onmessage = onmessage;
    this.#rethrow = rethrow;
    open.set(this.id, this as unknown as Channel<never>);
  }

  get closed(): boolean {
    return this.#closed;
  }

  // Takes one {index, message} or {index, end} from the back end, in any order.
  deliver(data: ChannelData): void {
    if (this.#closed || !Number.isSafeInteger(data.index) || data.index < this.#next || this.#held.has(data.index))
      return;
    this.#held.set(data.index, data.end === true ? { end: true } : { end: false, message: data.message });
    for (let entry = this.#held.get(this.#next); entry; entry = this.#held.get(this.#next)) {
      this.#held.delete(this.#next);
      this.#next += 1;
      if (entry.end) {
        this.close();
        return;
      }
      try {
        this.onmessage(entry.message as T);
      } catch (error) {
        this.#rethrow(error);
      }
    }
  }

  // Unregisters the callback; later messages are dropped.
  close(): void {
    this.#closed = true;
    this.#held.clear();
    open.delete(this.id);
  }

  // How the channel travels among a command's arguments.
  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

// Routes one channel message from the back end to its channel, if that channel is still open.
export function deliverChannelMessage(id: number, data: ChannelData): void {
  open.get(id)?.deliver(data);
}

export function hasChannel(args: Record<string, unknown>): boolean {
  return Object.values(args).some((value) => value instanceof Channel);
}
