// The library snapshot as the page checks it: every reply that carries it is parsed against this.
import { z } from 'zod';

export const itemStatus = z.enum(['Ready', 'Processing', 'Queued', 'Failed', 'Stored']);

const base = { id: z.string(), project: z.string(), title: z.string(), body: z.string() };

// Items keep fields the page does not check, so later views can still read them.
export const sourceItem = z.looseObject({
  ...base,
  kind: z.literal('source'),
  format: z.string(),
  status: itemStatus,
  origin: z.string(),
  extent: z.string().nullable(),
  classification: z.object({ group: z.string(), label: z.string(), origin: z.enum(['user', 'model']) }).nullable(),
  // The listing carries no excerpt of this source (its body is empty): the file is read when one is needed.
  bodyOmitted: z.boolean().optional(),
});

export const chatItem = z.looseObject({ ...base, kind: z.literal('chat') });

export const deliverableItem = z.looseObject({
  ...base,
  kind: z.literal('deliverable'),
  format: z.string(),
  sources: z.array(z.string()),
  createdAt: z.string().optional(),
  modifiedAt: z.string().optional(),
});

export const libraryItem = z.discriminatedUnion('kind', [sourceItem, chatItem, deliverableItem]);

export const editRecord = z.looseObject({
  title: z.string().optional(),
  body: z.string().optional(),
  status: itemStatus.optional(),
  sources: z.array(z.string()).optional(),
  favourite: z.boolean().optional(),
  revisions: z.array(z.object({ at: z.string(), previous: z.string() })).optional(),
});

const workflow = z.object({ instructions: z.string(), template: z.string() });

export const librarySnapshot = z.object({
  root: z.string().min(1),
  projects: z.array(z.object({ id: z.string(), name: z.string(), color: z.string() })),
  items: z.array(libraryItem),
  edits: z.record(z.string(), editRecord),
  workflows: z
    .record(z.string(), z.partialRecord(z.enum(['deliverable', 'compare', 'infrastructure']), workflow))
    .default({}),
  issues: z.record(z.string(), z.string()).default({}),
  directories: z.record(z.string(), z.array(z.string())).default({}),
  paths: z.record(z.string(), z.string()),
  openable: z.array(z.string()).default([]),
  revisions: z.record(z.string(), z.string()),
});

export type LibrarySnapshot = z.output<typeof librarySnapshot>;
export type LibraryItem = z.output<typeof libraryItem>;

// What `library_original` answers: nothing, or the file's name, media type and byte values.
export const originalReply = z
  .object({ name: z.string(), type: z.string(), bytes: z.array(z.number().int().min(0).max(255)) })
  .nullable();

// What `library_session` answers: the stored session record, or null when none is stored.
export const sessionReply = z.record(z.string(), z.unknown()).nullable();

export const folderProjectPrefix = 'disk-project-';
export const folderItemPrefix = 'disk-item-';
// The issues under this prefix and a project folder's name say why that project could not be opened.
export const unavailableProjectPrefix = 'disk-unavailable-';

// A new item id: folder-library projects name their items "disk-item-<uuid>".
export function newItemId(project: string): string {
  const id = crypto.randomUUID();
  return project.startsWith(folderProjectPrefix) ? `${folderItemPrefix}${id}` : id;
}
