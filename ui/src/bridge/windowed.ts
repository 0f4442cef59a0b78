// The native-window transport: the page is served on ampora://localhost/, so commands are same-origin
// POSTs to /invoke/<name>, and the shell hands events and channel messages to a page function.
import {
  isShellMessage,
  postCommand,
  postUnlessUnchanged,
  type Answered,
  type InvokeBody,
  type ShellMessage,
  type Transport,
} from './transport';

declare global {
  interface Window {
    // Set to true by the desktop shell before the page's scripts run.
    __AMPORA_DESKTOP__?: boolean;
    // Called by the desktop shell with one event or channel message (the headless socket's shapes).
    __amporaReceive?: (message: unknown) => void;
  }
}

const windowHeaders = { 'X-Ampora-Window': 'main' };

export class WindowedTransport implements Transport {
  invoke(command: string, body: InvokeBody, answered?: Answered): Promise<unknown> {
    return postCommand(command, windowHeaders, body, answered);
  }

  invokeUnlessUnchanged: Transport['invokeUnlessUnchanged'] = (command, body, tag, read) =>
    postUnlessUnchanged(command, windowHeaders, body, tag, undefined, read);

  async connect(receive: (message: ShellMessage) => void): Promise<void> {
    window.__amporaReceive = (message: unknown) => {
      const parsed = typeof message === 'string' ? JSON.parse(message) : message;
      if (isShellMessage(parsed)) receive(parsed);
    };
  }
}
