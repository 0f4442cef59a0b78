// What the bridge needs from a transport to the back end; nothing outside the bridge sees this.

export type ShellMessage =
  | { type: 'event'; event: string; id: number; payload: unknown }
  | { type: 'channel'; channel: number; data: { index: number; message?: unknown; end?: boolean } };

export type InvokeBody =
  | { kind: 'json'; args: Record<string, unknown> }
  | { kind: 'bytes'; bytes: Uint8Array; headers: Record<string, string> };

// A reply with the entity tag naming its text (null when it has none), or 'unchanged' when the
// request named the tag of the text the back end would send again.
export type TaggedReply = { value: unknown; tag: string | null };
export type ConditionalReply = TaggedReply | 'unchanged';

export interface Transport {
  // Sends one command; resolves with the reply's JSON value, rejects with the back end's error text.
  invoke(command: string, body: InvokeBody): Promise<unknown>;
  // The same, naming the tag of the reply the page holds (null: none, an unconditional request).
  invokeUnlessUnchanged(command: string, body: InvokeBody, tag: string | null): Promise<ConditionalReply>;
  // Starts delivering events and channel messages to `receive`; resolves once they can arrive.
  connect(receive: (message: ShellMessage) => void): Promise<void>;
}

// Chromium decodes a streamed body piece by piece on the page's thread; a large reply taken whole as
// a blob is read in about half the time (a library snapshot of ten thousand items runs to megabytes).
// A small reply skips the blob's extra round trip.
const wholeBodyBytes = 512 * 1024;

// V8's longest string, in UTF-16 units. A body past it decodes to an empty string with no error, which
// must not pass for an empty reply.
const longestReply = 536_870_888;

const megabytes = (bytes: number) => `${(bytes / 1_000_000).toLocaleString('en-US', { maximumFractionDigits: 1 })} MB`;

export function tooLargeText(command: string, bytes: number): string {
  return `The reply of ${command} is ${megabytes(bytes)}, more than the page can read (${megabytes(longestReply)}). Move older captures or projects out of the library folder, then reload the page.`;
}

async function bodyText(command: string, response: Response): Promise<string> {
  const length = Number(response.headers.get('Content-Length'));
  if (!(length > wholeBodyBytes)) return response.text();
  const blob = await response.blob();
  const text = await blob.text().catch(() => '');
  if (text === '' && blob.size > 0) throw tooLargeText(command, blob.size);
  return text;
}

async function send(command: string, headers: Record<string, string>, body: InvokeBody): Promise<Response> {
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
  try {
    return await fetch(`/invoke/${encodeURIComponent(command)}`, {
      method: 'POST',
      headers: sent,
      body: payload,
      cache: 'no-store',
    });
  } catch (error) {
    throw new Error(`Ampora could not be reached (${error instanceof Error ? error.message : String(error)}).`, {
      cause: error,
    });
  }
}

async function replyValue(command: string, response: Response): Promise<unknown> {
  const text = await bodyText(command, response);
  if (!response.ok) throw text || `${response.status} ${response.statusText}`.trim();
  return text === '' ? null : JSON.parse(text);
}

// Posts one command to the same-origin /invoke/<name> endpoint that both transports offer.
// Resolves with the reply's JSON value; a refusal rejects with the back end's text as it came, and a
// reply too large for the page rejects with a sentence saying so.
export async function postCommand(
  command: string,
  headers: Record<string, string>,
  body: InvokeBody,
): Promise<unknown> {
  return replyValue(command, await send(command, headers, body));
}

// The same, sending `tag` as If-None-Match: a 304 (no body) says the page's text is still the
// back end's, and is never read as a value. Otherwise the value comes with its ETag.
export async function postUnlessUnchanged(
  command: string,
  headers: Record<string, string>,
  body: InvokeBody,
  tag: string | null,
): Promise<ConditionalReply> {
  const response = await send(command, tag === null ? headers : { ...headers, 'If-None-Match': tag }, body);
  if (tag !== null && response.status === 304) return 'unchanged';
  return { value: await replyValue(command, response), tag: response.headers.get('ETag') };
}

export function isShellMessage(value: unknown): value is ShellMessage {
  if (typeof value !== 'object' || value === null) return false;
  const message = value as Record<string, unknown>;
  if (message.type === 'event') return typeof message.event === 'string';
  if (message.type === 'channel') {
    const data = message.data as Record<string, unknown> | null;
    return (
      typeof message.channel === 'number' && typeof data === 'object' && data !== null && typeof data.index === 'number'
    );
  }
  return false;
}
