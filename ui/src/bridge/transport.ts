// What the bridge needs from a transport to the back end; nothing outside the bridge sees this.

export type ShellMessage = { type: 'event'; event: string; id: number; payload: unknown } | { type: 'channel'; channel: number; data: { index: number; message?: unknown; end?: boolean } };

export type InvokeBody = { kind: 'json'; args: Record<string, unknown> } | { kind: 'bytes'; bytes: Uint8Array; headers: Record<string, string> };

export interface Transport {
  // Sends one command; resolves with the reply's JSON value, rejects with the back end's error text.
  invoke(command: string, body: InvokeBody): Promise<unknown>;
  // Starts delivering events and channel messages to `receive`; resolves once they can arrive.
  connect(receive: (message: ShellMessage) => void): Promise<void>;
}

// Chromium decodes a streamed body piece by piece on the page's thread; a large reply taken whole as
// a blob is read in about half the time (a library snapshot of ten thousand items runs to megabytes).
// A small reply skips the blob's extra round trip.
const wholeBodyBytes = 512 * 1024;

function bodyText(response: Response): Promise<string> {
  const length = Number(response.headers.get('Content-Length'));
  return length > wholeBodyBytes ? response.blob().then((blob) => blob.text()) : response.text();
}

// Posts one command to the same-origin /invoke/<name> endpoint that both transports offer.
// Resolves with the reply's JSON value; a refusal rejects with the back end's text as it came.
export async function postCommand(command: string, headers: Record<string, string>, body: InvokeBody): Promise<unknown> {
  const sent: Record<string, string> = { ...headers };
  let payload: BodyInit;
  if (body.kind === 'json') {
    sent['Content-Type'] = 'application/json';
    payload = JSON.stringify(body.args);
  } else {
    Object.assign(sent, body.headers);
    sent['Content-Type'] = 'application/octet-stream';
    payload = new Blob([body.bytes as Uint8Array<ArrayBuffer>]);
  }
  let response: Response;
  try {
    response = await fetch(`/invoke/${encodeURIComponent(command)}`, { method: 'POST', headers: sent, body: payload, cache: 'no-store' });
  } catch (error) {
    throw new Error(`Ampora could not be reached (${error instanceof Error ? error.message : String(error)}).`, { cause: error });
  }
  const text = await bodyText(response);
  if (!response.ok) throw text || `${response.status} ${response.statusText}`.trim();
  return text === '' ? null : JSON.parse(text);
}

export function isShellMessage(value: unknown): value is ShellMessage {
  if (typeof value !== 'object' || value === null) return false;
  const message = value as Record<string, unknown>;
  if (message.type === 'event') return typeof message.event === 'string';
  if (message.type === 'channel') {
    const data = message.data as Record<string, unknown> | null;
    return typeof message.channel === 'number' && typeof data === 'object' && data !== null && typeof data.index === 'number';
  }
  return false;
}
