// Unsent drafts in session storage: the text per chat (or per project for a new chat) and its
// options. Every change raises "quillon-chat-draft-updated".
import { z } from 'zod';
import { checkStored, parseJson } from '../../lib/replies';
import { fire, windowEvents } from '../../registers/window-events';
import { storageKeys } from '../../registers/storage-keys';
import { installedSkill } from '../workflows/choices';
import { workflowKeys } from '../workflows/workflows';

export const pickLimit = 8;
export const screenshotLimit = 4;

export const draftOptions = z.object({
  ids: z.array(z.string()).default([]),
  omitCapture: z.boolean().default(false),
  screenshots: z.array(z.object({ id: z.uuid(), name: z.string() })).default([]),
  skill: z
    .union([z.enum(workflowKeys), installedSkill])
    .nullable()
    .default(null),
  provider: z.enum(['codex', 'claude']).nullable().default(null),
  model: z.string().nullable().default(null),
  access: z.enum(['ask', 'auto', 'full', 'bash']).nullable().default(null),
});
export type DraftOptions = z.output<typeof draftOptions>;

export const defaultOptions: DraftOptions = {
  ids: [],
  omitCapture: false,
  screenshots: [],
  skill: null,
  provider: null,
  model: null,
  access: null,
};

export type DraftTarget = { kind: 'new'; project: string } | { kind: 'existing'; id: string };

export const draftKey = (target: DraftTarget) =>
  target.kind === 'new' ? storageKeys.newChatDraft(target.project) : storageKeys.chatDraft(target.id);

function readSession(key: string): string | null {
  try {
    return sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeSession(key: string, value: string | null): void {
  try {
    if (value === null) sessionStorage.removeItem(key);
    else sessionStorage.setItem(key, value);
  } catch {
    // A refused write leaves the draft as it was.
  }
  fire(windowEvents.chatDraftUpdated);
}

export function readDraftText(key: string): string {
  return readSession(key) ?? '';
}

export function writeDraftText(key: string, text: string): void {
  writeSession(key, text === '' ? null : text);
}

export function readOptions(key: string): DraftOptions {
  return checkStored(draftOptions, parseJson(readSession(`${key}.options`))) ?? defaultOptions;
}

// The `omitCapture` rule: picking the capture again clears it, removing it from the ids sets it.
export function withIds(now: DraftOptions, ids: string[], captureId: string | null): DraftOptions {
  let omitCapture = now.omitCapture;
  if (captureId !== null && ids.includes(captureId)) omitCapture = false;
  else if (captureId !== null && now.ids.includes(captureId)) omitCapture = true;
  return { ...now, ids, omitCapture };
}

// Merges a change into the stored options; options that set nothing are removed instead.
export function writeOptions(
  key: string,
  change: Partial<DraftOptions> | ((now: DraftOptions) => DraftOptions),
): DraftOptions {
  const now = readOptions(key);
  const next = typeof change === 'function' ? change(now) : { ...now, ...change };
  const empty =
    next.ids.length === 0 &&
    !next.omitCapture &&
    next.screenshots.length === 0 &&
    next.skill === null &&
    next.provider === null &&
    next.access === null;
  writeSession(`${key}.options`, empty ? null : JSON.stringify(next));
  return empty ? defaultOptions : next;
}

// Adds an item (none when `id` is empty) to a project's new-chat draft, with a line of text; false
// when 8 items are already picked.
export function addToNewDraft(project: string, id: string, text: string): boolean {
  const key = draftKey({ kind: 'new', project });
  const options = readOptions(key);
  if (id && !options.ids.includes(id)) {
    if (options.ids.length >= pickLimit) return false;
    writeOptions(key, { ids: [id, ...options.ids] });
  }
  const draft = readDraftText(key);
  if (text && !draft.endsWith(text)) writeDraftText(key, draft ? `${draft}\n\n${text}` : text);
  return true;
}

// The name the board and country previews call to ask the agent about something.
export const askAbout = addToNewDraft;
