// What the bridge needs from a transport to the back end; nothing outside the bridge sees this.
import { cacheKeeper, type ReplyKeeper } from './kept-replies';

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

// Reads a reply's JSON value into what its caller keeps (checking it), or throws the sentence saying
// why it cannot.
export type ReadReply = (value: unknown) => unknown;
const asIs: ReadReply = (value) => value;

// Called once the back end has answered, before the reply's body has been read.
export type Answered = () => void;

export interface Transport {
  // Sends one command; resolves with the reply's JSON value, rejects with the back end's error text.
  invoke(command: string, body: InvokeBody, answered?: Answered): Promise<unknown>;
  // The same, naming the tag of the reply the page holds (null: none, an unconditional request); the
  // value comes read by `read`.
  invokeUnlessUnchanged(
    command: string,
    body: InvokeBody,
    tag: string | null,
    read?: ReadReply,
  ): Promise<ConditionalReply>;
  // Starts delivering events and channel messages to `receive`; resolves once they can arrive.
  connect(receive: (message: ShellMessage) => void): Promise<void>;
}

// Chromium decodes a streamed text body piece by piece on the page's thread, so a large reply is taken
// whole as bytes and decoded at once (a library snapshot of ten thousand items runs to megabytes). A
// small reply skips the extra step.
const wholeBodyBytes = 512 * 1024;

// V8's longest string, in UTF-16 units. A body past it decodes to an empty string with no error, which
// must not pass for an empty reply.
const longestReply = 536_870_888;

// Conditional replies are kept across loads where the browser offers a place for them.
const pageKeeper = typeof window === 'undefined' ? null : cacheKeeper();

const megabytes = (bytes: number) => `${(bytes / 1_000_000).toLocaleString('en-US', { maximumFractionDigits: 1 })} MB`;

export function tooLargeText(command: string, bytes: number): string {
  return `The reply of ${command} is ${megabytes(bytes)}, more than the page can read (${megabytes(longestReply)}). Move older captures or projects out of the library folder, then reload the page.`;
}

// Decoding the bytes at once takes far less of the page's time than Blob.text(), which reads a body
// of a hundred megabytes in a second or more.
const utf8 = new TextDecoder();

function bytesText(command: string, bytes: ArrayBuffer): string {
  let text = '';
  try {
    text = utf8.decode(bytes);
  } catch {
    // Too long for a string: said below.
  }
  if (text === '' && bytes.byteLength > 0) throw tooLargeText(command, bytes.byteLength);
  return text;
}

// A body the page has no room for is refused with the sentence; a failing connection keeps its own words.
async function responseBytes(command: string, response: Response): Promise<ArrayBuffer> {
  try {
    return await response.arrayBuffer();
  } catch (error) {
    if (error instanceof RangeError) throw tooLargeText(command, Number(response.headers.get('Content-Length')));
    throw error;
  }
}

async function bodyText(command: string, response: Response): Promise<string> {
  const length = Number(response.headers.get('Content-Length'));
  if (!(length > wholeBodyBytes)) return response.text();
  return bytesText(command, await responseBytes(command, response));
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

const jsonValue = (text: string): unknown => (text === '' ? null : JSON.parse(text));

// Reading a listing of tens of megabytes whole takes the page's thread for a second or more; between
// its steps a click or a frame waiting meanwhile goes first, so the page does not freeze while it reads.
const pageTurn = (): Promise<void> => new Promise((done) => setTimeout(done, 0));

async function blobText(command: string, blob: Blob): Promise<string> {
  const bytes = await blob.arrayBuffer().catch(() => null);
  if (!bytes) throw tooLargeText(command, blob.size);
  await pageTurn();
  return bytesText(command, bytes);
}

async function blobJson(command: string, blob: Blob, replaced: () => boolean): Promise<{ value: unknown } | null> {
  const text = await blobText(command, blob);
  await pageTurn();
  return replaced() ? null : { value: jsonValue(text) };
}

// The value of a large stored body: its text, its JSON value and what `read` makes of it, each step
// in a task of its own, and each step's input let go once it is done. `replaced` stops it between
// steps, with undefined.
async function blobValue(
  command: string,
  blob: Blob,
  read: ReadReply,
  replaced: () => boolean = () => false,
): Promise<unknown> {
  const parsed = await blobJson(command, blob, replaced);
  await pageTurn();
  return parsed && !replaced() ? read(parsed.value) : undefined;
}

async function replyValue(command: string, response: Response): Promise<unknown> {
  const text = await bodyText(command, response);
  if (!response.ok) throw text || `${response.status} ${response.statusText}`.trim();
  return jsonValue(text);
}

// Posts one command to the same-origin /invoke/<name> endpoint that both transports offer.
// Resolves with the reply's JSON value; a refusal rejects with the back end's text as it came, and a
// reply too large for the page rejects with a sentence saying so.
export async function postCommand(
  command: string,
  headers: Record<string, string>,
  body: InvokeBody,
  answered?: Answered,
): Promise<unknown> {
  const response = await send(command, headers, body);
  answered?.();
  return replyValue(command, response);
}

// The same, sending `tag` as If-None-Match: a 304 (no body) says the page's text is still the
// back end's, and is never read as a value. Otherwise the value comes with its ETag, read by `read`. A
// page that holds no text of its own (a load or reload) offers the tag of the reply `keeper` kept from
// an earlier load, and on a 304 reads that reply instead; every full tagged reply is kept in its place.
export async function postUnlessUnchanged(
  command: string,
  headers: Record<string, string>,
  body: InvokeBody,
  tag: string | null,
  keeper: ReplyKeeper | null = pageKeeper,
  read: ReadReply = asIs,
): Promise<ConditionalReply> {
  const keptTag = tag === null && keeper ? keeper.tag(command) : null;
  const heard = { replaced: false };
  const kept = keptTag !== null && keeper ? readKept(command, keptTag, keeper, heard, read) : null;
  let reply: ConditionalReply;
  try {
    reply = await askUnlessUnchanged(command, headers, body, tag ?? keptTag, keeper, read, heard);
  } catch (error) {
    heard.replaced = true;
    throw error;
  }
  if (reply !== 'unchanged' || !kept || keptTag === null || !keeper) return reply;
  const value = await kept;
  if (value !== undefined) return { value, tag: keptTag };
  // A kept reply that is gone or no longer reads is let go, and the text asked for again in full.
  await keeper.drop(command);
  return askUnlessUnchanged(command, headers, body, null, keeper, read);
}

// Whether the back end has answered with a reply other than the kept one.
type Heard = { replaced: boolean };

// The reply `keeper` kept under `tag`, read and checked while the back end is asked whether it still
// stands (a large listing takes a second or more to read, time the page would otherwise spend
// waiting), or undefined when it is gone or no longer reads. Once another reply is on its way, the
// kept one is left unread, and the page's time and memory go to the reply that came.
async function readKept(
  command: string,
  tag: string,
  keeper: ReplyKeeper,
  heard: Heard,
  read: ReadReply,
): Promise<unknown> {
  const kept = await keeper.body(command, tag);
  // An empty body is no listing: said so by asking again.
  if (!kept || kept.size === 0 || heard.replaced) return undefined;
  try {
    return await blobValue(command, kept, read, () => heard.replaced);
  } catch {
    return undefined;
  }
}

async function askUnlessUnchanged(
  command: string,
  headers: Record<string, string>,
  body: InvokeBody,
  tag: string | null,
  keeper: ReplyKeeper | null,
  read: ReadReply,
  heard: Heard = { replaced: false },
): Promise<ConditionalReply> {
  const response = await send(command, tag === null ? headers : { ...headers, 'If-None-Match': tag }, body);
  if (tag !== null && response.status === 304) return 'unchanged';
  heard.replaced = true;
  const replyTag = response.headers.get('ETag');
  if (!keeper || !response.ok || replyTag === null)
    return { value: read(await replyValue(command, response)), tag: replyTag };
  // Taken as a blob, which the browser holds: it stores the body while the page reads it, so a reload
  // soon after finds it kept. A body the page cannot read is let go once stored.
  const whole = await response.blob();
  const keeping = keeper.keep(command, replyTag, whole);
  try {
    return { value: await blobValue(command, whole, read), tag: replyTag };
  } catch (error) {
    void keeping.then(() => keeper.drop(command));
    throw error;
  }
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
