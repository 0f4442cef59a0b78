// The checks an edition record, a change and the inventory's replies pass before a view reads them.
import { z } from 'zod';
import { checkReply } from '../lib/replies.ts';

export const assetKinds = ['generation', 'hydro', 'storage', 'lng', 'planning'] as const;
export type AssetKind = (typeof assetKinds)[number];

export const asset = z.object({
  id: z.string().min(1),
  name: z.string(),
  country: z.string(),
  kind: z.enum(assetKinds),
  technology: z.string(),
  coordinates: z.tuple([z.number(), z.number()]),
  capacity: z.object({ value: z.number(), unit: z.string() }).nullish(),
  source: z.string(),
  sourceUrl: z.string(),
  vintage: z.string(),
  status: z.string(),
  details: z.record(z.string(), z.union([z.string(), z.number(), z.boolean(), z.null()])).nullish(),
});
export type Asset = z.output<typeof asset>;

export const edition = z.array(asset);

export const change = z.object({
  id: z.string().min(1),
  asset,
  before: asset.nullish(),
  state: z.enum(['pending', 'accepted', 'dismissed']),
  expected: z.number().int().nonnegative(),
  reason: z.string(),
  proposedAt: z.string(),
  reviewedAt: z.string().nullish(),
});
export type Change = z.output<typeof change>;

export const revisionsReply = z.object({ changes: z.array(change) });

export function checkRevisions(value: unknown): Change[] {
  return checkReply('infrastructure_revisions', revisionsReply, value).changes;
}

// One day's projection for the four control areas, as request_netz_projection answers it.
export const netzProjection = z.object({
  day: z.string(),
  sourceUrl: z.string(),
  retrievedAt: z.string(),
  interval: z.number().int().positive().nullable(),
  areas: z.array(z.object({ operator: z.string(), values: z.array(z.number().nullable()) })),
});
export type NetzProjection = z.output<typeof netzProjection>;

export function checkNetzProjection(value: unknown): NetzProjection {
  return checkReply('request_netz_projection', netzProjection, value);
}
