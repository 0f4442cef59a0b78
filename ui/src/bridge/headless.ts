// The loopback transport used when the program runs without a display: commands as token-guarded
// POSTs to /invoke/<name>, events and channel messages over one WebSocket per page at /events.
import {
  isShellMessage,
  postCommand,
  postUnlessUnchanged,
  type Answered,
  type InvokeBody,
  type ShellMessage,
  type Transport,
} from './transport';

const reconnectDelays = [500, 1000, 2000, 5000, 10000];

export class HeadlessTransport implements Transport {
  #token: string;
  #page: string;
  #window: string;
  #receive: ((message: ShellMessage) => void) | null = null;
  #opening: Promise<void> | null = null;
  #failures = 0;

  constructor(token: string, page: string, window = 'main') {
    this.#token = token;
    this.#page = page;
    this.#window = window;
  }

  invoke(command: string, body: InvokeBody, answered?: Answered): Promise<unknown> {
    return postCommand(command, this.#headers(), body, answered);
  }

  invokeUnlessUnchanged: Transport['invokeUnlessUnchanged'] = (command, body, tag, read) =>
    postUnlessUnchanged(command, this.#headers(), body, tag, undefined, read);

  #headers(): Record<string, string> {
    return { Authorization: `Bearer ${this.#token}`, 'X-Ampora-Window': this.#window, 'X-Ampora-Page': this.#page };
  }

  connect(receive: (message: ShellMessage) => void): Promise<void> {
    this.#receive = receive;
    if (!this.#opening) {
      this.#opening = this.#open();
      this.#opening.catch(() => {
        this.#opening = null;
      });
    }
    return this.#opening;
  }

  #open(): Promise<void> {
    const query = new URLSearchParams({ token: this.#token, window: this.#window, page: this.#page });
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const socket = new WebSocket(`${scheme}//${location.host}/events?${query}`);
    return new Promise((resolve, reject) => {
      let opened = false;
      socket.onopen = () => {
        opened = true;
        this.#failures = 0;
        resolve();
      };
      socket.onmessage = (event) => {
        if (typeof event.data !== 'string') return;
        let message: unknown;
        try {
          message = JSON.parse(event.data);
        } catch {
          return;
        }
        if (isShellMessage(message)) this.#receive?.(message);
      };
      socket.onclose = () => {
        if (!opened) {
          reject(new Error('The event connection to Ampora could not be opened.'));
          return;
        }
        // Keep listening after the program or the network drops the socket.
        const delay = reconnectDelays[Math.min(this.#failures, reconnectDelays.length - 1)];
        this.#failures += 1;
        this.#opening = null;
        setTimeout(() => {
          if (this.#receive) this.connect(this.#receive).catch(() => {});
        }, delay);
      };
    });
  }
}
