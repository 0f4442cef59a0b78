// Reading the library's large replies. A large library's snapshot holds tens of thousands of items,
// paths and revisions, and a file's original arrives as a list of as many numbers as it has bytes;
// the schema would check and copy each entry in turn, so these are checked by hand in one pass and
// kept as they came. Anything the hand check cannot vouch for goes to the schema, which also words
// every error: the page accepts, keeps and refuses exactly what the schema does.
import type { z } from 'zod';
import { checkReply } from '../lib/replies';
import { itemStatus, librarySnapshot, originalReply, type LibraryItem, type LibrarySnapshot } from './schema';

type Fields = Record<string, unknown>;

// The members of few entries, which the schema checks (and fills with their defaults).
const smallMembers = librarySnapshot.pick({
  root: true,
  projects: true,
  edits: true,
  workflows: true,
  issues: true,
  directories: true,
});

const statuses = new Set<unknown>(itemStatus.options);
const origins = new Set<unknown>(['user', 'model']);

const isText = (value: unknown): value is string => typeof value === 'string';
const isOptionalText = (value: unknown) => value === undefined || typeof value === 'string';

// A plain object; one with its own "__proto__" member (which the schema leaves out) is left to it.
function isFields(value: unknown): value is Fields {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value);
  return (prototype === Object.prototype || prototype === null) && !Object.hasOwn(value, '__proto__');
}

function isTextList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every(isText);
}

// The keys listed once, which V8 does faster than for…in over a record of a quarter million entries.
function isTextRecord(value: unknown): value is Record<string, string> {
  if (!isFields(value)) return false;
  const keys = Object.keys(value);
  for (let at = 0; at < keys.length; at += 1) if (!isText(value[keys[at]])) return false;
  return true;
}

// A classification the schema would keep as it is: exactly its three members (extra ones it drops).
function isClassification(value: unknown): boolean {
  if (value === null) return true;
  if (!isFields(value) || Object.keys(value).length !== 3) return false;
  return isText(value.group) && isText(value.label) && origins.has(value.origin);
}

function isItem(item: unknown): item is LibraryItem {
  if (!isFields(item) || !isText(item.id) || !isText(item.project) || !isText(item.title) || !isText(item.body))
    return false;
  switch (item.kind) {
    case 'chat':
      return true;
    case 'deliverable':
      return (
        isText(item.format) &&
        isTextList(item.sources) &&
        isOptionalText(item.createdAt) &&
        isOptionalText(item.modifiedAt)
      );
    case 'source':
      return (
        isText(item.format) &&
        statuses.has(item.status) &&
        isText(item.origin) &&
        (item.extent === null || isText(item.extent)) &&
        isClassification(item.classification)
      );
    default:
      return false;
  }
}

function quickRead(reply: unknown): LibrarySnapshot | null {
  if (!isFields(reply)) return null;
  const { items, paths, revisions } = reply;
  const openable = reply.openable === undefined ? [] : reply.openable;
  if (
    !Array.isArray(items) ||
    !items.every(isItem) ||
    !isTextRecord(paths) ||
    !isTextRecord(revisions) ||
    !isTextList(openable)
  )
    return null;
  const small = smallMembers.safeParse(reply);
  if (!small.success) return null;
  const { root, projects, edits, workflows, issues, directories } = small.data;
  return { root, projects, items, edits, workflows, issues, directories, paths, openable, revisions };
}

export function readSnapshot(command: string, reply: unknown): LibrarySnapshot {
  return quickRead(reply) ?? checkReply(command, librarySnapshot, reply);
}

const isByte = (value: unknown) => Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 255;

// The answer of `library_original`: nothing, or the file's name, media type and byte values.
export function readOriginal(reply: unknown): z.output<typeof originalReply> {
  if (reply === null) return null;
  if (
    isFields(reply) &&
    isText(reply.name) &&
    isText(reply.type) &&
    Array.isArray(reply.bytes) &&
    reply.bytes.every(isByte)
  ) {
    return { name: reply.name, type: reply.type, bytes: reply.bytes as number[] };
  }
  return checkReply('library_original', originalReply, reply);
}
