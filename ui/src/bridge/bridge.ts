// The page's one way to the back end: the desktop-mode flag, `invoke`, `invokeUnlessUnchanged`,
// `invokeBytes`, `listen` and the streaming `Channel`. It picks the transport; nothing else in the
// page knows which one it is.
import { Channel, deliverChannelMessage, hasChannel } from './channel';
import { HeadlessTransport } from './headless';
import { WindowedTransport } from './windowed';
import type { Answered, ShellMessage, Transport } from './transport';
import { storageKeys } from '../registers/storage-keys';

export { Channel };

export type ShellEvent<T = unknown> = { event: string; id: number; payload: T };
export type UnlistenFn = () => void;

const tokenPattern = /^[A-Za-z0-9_-]{43}$/;

// The headless program opens the page as http://127.0.0.1:<port>/#token=<token>. The token moves
// from the address into this tab's session storage, so a reload keeps working and the address bar,
// history and screenshots no longer show it.
function headlessToken(): string | null {
  const fragment = new URLSearchParams(location.hash.replace(/^#/, ''));
  const offered = fragment.get('token');
  try {
    if (offered && tokenPattern.test(offered)) {
      sessionStorage.setItem(storageKeys.headlessToken, offered);
      history.replaceState(history.state, '', location.pathname + location.search);
      return offered;
    }
    const kept = sessionStorage.getItem(storageKeys.headlessToken);
    return kept && tokenPattern.test(kept) ? kept : null;
  } catch {
    return offered && tokenPattern.test(offered) ? offered : null;
  }
}

function pickTransport(): Transport | null {
  if (typeof window === 'undefined') return null;
  if (window.__AMPORA_DESKTOP__ === true) return new WindowedTransport();
  const token = headlessToken();
  return token ? new HeadlessTransport(token, crypto.randomUUID()) : null;
}

const transport = pickTransport();

// True when the page runs inside the desktop program (either transport).
export const desktopMode: boolean = transport !== null;

// True when the program shows the page in its own native windows, which can hold detached panes;
// a browser tab served by the loopback transport cannot.
export const nativeWindows: boolean = transport instanceof WindowedTransport;

const listeners = new Map<string, Set<(event: ShellEvent) => void>>();

function receive(message: ShellMessage): void {
  if (message.type === 'channel') {
    deliverChannelMessage(message.channel, message.data);
    return;
  }
  for (const handler of [...(listeners.get(message.event) ?? [])]) {
    try {
      handler({ event: message.event, id: message.id, payload: message.payload });
    } catch (error) {
      setTimeout(() => {
        throw error;
      }, 0);
    }
  }
}

function requireTransport(): Transport {
  if (!transport) throw new Error('Open Ampora on desktop to use this.');
  return transport;
}

// Sends a command with one object of camelCase arguments. Rejects with the back end's error text.
// `answered` is called once the back end has answered, before its reply has been read.
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  answered?: Answered,
): Promise<T> {
  const shell = requireTransport();
  // A channel's first messages may follow the request at once: be listening before it is sent.
  if (hasChannel(args)) await shell.connect(receive);
  return (await shell.invoke(command, { kind: 'json', args }, answered)) as T;
}

// Sends a command whose answer the back end names with an entity tag, offering the tag of the answer
// the page holds (null for none). Resolves to 'unchanged' while that answer still stands, sent no
// more; otherwise to the answer, as `read` reads it, and its tag. Rejects as `invoke` does, or with
// what `read` throws.
export async function invokeUnlessUnchanged<T = unknown>(
  command: string,
  args: Record<string, unknown>,
  tag: string | null,
  read?: (value: unknown) => T,
): Promise<{ value: T; tag: string | null } | 'unchanged'> {
  const reply = await requireTransport().invokeUnlessUnchanged(command, { kind: 'json', args }, tag, read);
  return reply === 'unchanged' ? reply : { value: reply.value as T, tag: reply.tag };
}

// Sends a command whose body is raw bytes; `headers` carry its other arguments.
export async function invokeBytes<T = unknown>(
  command: string,
  bytes: Uint8Array,
  headers: Record<string, string> = {},
): Promise<T> {
  return (await requireTransport().invoke(command, { kind: 'bytes', bytes, headers })) as T;
}

// Registers for a back-end event from any source; resolves with the function that unregisters it.
export async function listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const shell = requireTransport();
  const registered = handler as (event: ShellEvent) => void;
  let set = listeners.get(event);
  if (!set) listeners.set(event, (set = new Set()));
  set.add(registered);
  const unlisten = () => {
    listeners.get(event)?.delete(registered);
  };
  try {
    await shell.connect(receive);
  } catch (error) {
    unlisten();
    throw error;
  }
  return unlisten;
}
