// The checks every capture passes before an energy view reads it. Objects drop keys they do not name.
import { z } from 'zod';
import { checkValue } from '../lib/replies';
import { feedFacts, type ReadingFacts } from './source-facts';
import { fuelGroupKeys } from './vocabulary';
import { climateZones, controlAreas, liveZones, operatorSources } from './zones';

const dayForm = /^(\d{4})-(\d{2})-(\d{2})$/;
const monthLengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// A strict ISO calendar day: the form and a date that exists in the Gregorian calendar. Counted out
// rather than read through a Date, which takes a list of ten years of daily captures a tenth of a second.
export function isIsoDay(value: string): boolean {
  const form = dayForm.exec(value);
  if (!form) return false;
  const year = Number(form[1]);
  const month = Number(form[2]);
  const day = Number(form[3]);
  if (month < 1 || month > 12 || day < 1) return false;
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  return day <= (month === 2 && leap ? 29 : monthLengths[month - 1]);
}

export const isoDay = z.string().refine(isIsoDay, 'Expected a day as YYYY-MM-DD.');

export const httpsUrl = z.string().refine((value) => {
  try {
    return new URL(value).protocol === 'https:';
  } catch {
    return false;
  }
}, 'Expected an https address.');

const count = z.number().int().min(0);

const feedResult = z.object({
  key: z.string(),
  status: z.enum(['available', 'partial', 'unavailable']),
  detail: z.string(),
  sourceUrl: httpsUrl.nullish(),
  reportedDate: isoDay.nullish(),
  outcome: z.enum(['reported', 'otherDay', 'noData', 'error', 'sample']).optional(),
});

const generationDay = z.object({
  date: isoDay,
  gwh: z.number().min(0).nullable(),
  completeZones: count,
  expectedZones: count,
  coverage: z.enum(['complete', 'partial', 'missing', 'shared-area', 'outside-coverage', 'unavailable']),
  sourceUrl: httpsUrl,
});

const metric = z.object({
  key: z.string(),
  label: z.string(),
  value: z.number(),
  unit: z.string(),
  source: z.string(),
});

const country = z.object({
  code: z.string(),
  name: z.string(),
  region: z.string(),
  loadCoverage: z.number().min(0).max(1).nullish(),
  metrics: z.array(metric),
  notes: z.array(z.string()),
  generationWeek: z.array(generationDay).length(7).optional(),
});

const source = z.object({
  key: z.string(),
  name: z.string(),
  date: z.string(),
  url: httpsUrl,
  sample: z.boolean(),
  attribution: z.string(),
});

const eexTrade = z.object({
  isin: z.string().regex(/^[A-Z]{2}[A-Z0-9]{9}\d$/),
  productCode: z.string(),
  product: z.string(),
  tenor: z.string(),
  deliveryStart: isoDay,
  settlement: z.enum(['Cash', 'Physical']),
  commodity: z.enum(['Power', 'Gas']),
  tradeTime: z.iso.datetime(),
  price: z.number(),
  unit: z.string(),
});

const cell = z.object({
  value: z.number().nullable(),
  state: z.enum(['observed', 'partial', 'missing', 'unsupported', 'error']),
  period: z.string(),
  source: z.string(),
  note: z.string().optional(),
  hour: z.number().int().min(0).max(23).optional(),
});

const boardZone = z.object({
  code: z.string(),
  label: z.string(),
  countries: z.array(z.string()),
  price: cell,
  demand: cell,
  generation: cell,
  renewableShare: cell,
  fuelMix: z.array(z.object({ fuel: z.enum(fuelGroupKeys), value: z.number().min(0) })),
});

const boardCountry = z.object({
  code: z.string(),
  name: z.string(),
  zones: z.array(z.string()),
  gasFill: cell,
  gasStock: cell,
  gasWithdrawal: cell,
  lngSendOut: cell,
});

const boardBorder = z.object({ id: z.string(), from: z.string(), to: z.string(), flow: cell, spread: cell });

const marketBoard = z.object({
  day: isoDay,
  latestDay: isoDay.nullable(),
  fetchedAt: z.iso.datetime({ offset: true }),
  mode: z.enum(['stored-zones', 'existing-api']),
  zones: z.array(boardZone),
  countries: z.array(boardCountry),
  borders: z.array(boardBorder),
  warnings: z.array(z.string()),
  electricity: z.null().optional(),
});

// The supplemental feeds in the source table's order, with the places and units their readings may have.
const readingFeeds = feedFacts.flatMap((facts) =>
  facts.reading === undefined ? [] : [{ key: facts.key, reading: facts.reading }],
);

export const supplementalSources = readingFeeds.map((feed) => feed.key) as [string, ...string[]];

const placeLists: Record<string, readonly string[]> = { liveZones, climateZones, controlAreas };

function placesOf(reading: ReadingFacts): readonly string[] {
  return typeof reading.places === 'string' ? placeLists[reading.places] : reading.places;
}

const places = new Set<string>(readingFeeds.flatMap((feed) => placesOf(feed.reading)));

const readingUnits = [
  ...new Set(
    readingFeeds.flatMap((feed) => [
      ...(feed.reading.unit === undefined ? [] : [feed.reading.unit]),
      ...Object.values(feed.reading.units ?? {}),
    ]),
  ),
] as [string, ...string[]];

export const readingRuleMessage = 'Unexpected source, location or unit for the supplemental reading.';

const readingOf = new Map(readingFeeds.map((feed) => [feed.key, feed.reading]));
const hourlySources = readingFeeds.filter((feed) => feed.reading.hourly === true).map((feed) => feed.key);

type RuleInput = {
  source: string;
  place: string;
  unit: string;
  metric: string;
  present: number;
  expected: number;
  hourlyValues?: unknown;
};

// The one rule tying a reading's source, place and unit together.
export function followsReadingRule(reading: RuleInput): boolean {
  const { source, place, unit } = reading;
  const operator = operatorSources.includes(source);
  if (operator || controlAreas.includes(place)) return operator && controlAreas.includes(place) && unit === 'MWh';
  const facts = readingOf.get(source);
  if (hourlySources.includes(source) || reading.hourlyValues !== undefined) {
    return (
      hourlySources.includes(source) && facts !== undefined && placesOf(facts).includes(place) && unit === facts.unit
    );
  }
  if (facts?.units !== undefined) {
    return (
      placesOf(facts).includes(place) && facts.units[reading.metric] === unit && reading.present <= reading.expected
    );
  }
  return facts !== undefined && placesOf(facts).includes(place) && unit === facts.unit;
}

const supplementalReading = z
  .object({
    source: z.enum(supplementalSources),
    place: z.string().refine((place) => places.has(place), 'Expected a known place of a supplemental reading.'),
    metric: z.string(),
    label: z.string(),
    value: z.number().nullable(),
    unit: z.enum(readingUnits),
    day: isoDay,
    basis: z.string(),
    present: count,
    expected: z.number().int().min(1),
    revisions: z.array(z.string()),
    hourlyValues: z.array(z.number().nullable()).length(24).optional(),
    url: httpsUrl,
    termsUrl: httpsUrl,
    retrievedAt: z.string(),
    note: z.string(),
  })
  .refine(followsReadingRule, readingRuleMessage);

export const energySnapshot = z.object({
  capturedAt: z.string(),
  requestedDay: isoDay.nullish(),
  marketBoard: marketBoard.nullish(),
  eexTrades: z.array(eexTrade).optional(),
  supplementalReadings: z.array(supplementalReading).optional(),
  feedResults: z.array(feedResult).optional(),
  countries: z.array(country).min(1),
  sources: z.array(source),
});

export const workspaceSchema = z.object({
  projectId: z.string(),
  captureId: z.string(),
  countryItems: z.record(z.string(), z.string()),
  snapshot: energySnapshot,
});

export type EnergySnapshot = z.output<typeof energySnapshot>;
export type EnergyWorkspace = z.output<typeof workspaceSchema>;
export type EexTrade = z.output<typeof eexTrade>;
export type FeedResult = z.output<typeof feedResult>;
export type Country = z.output<typeof country>;
export type Metric = z.output<typeof metric>;
export type SupplementalReading = z.output<typeof supplementalReading>;
export type MarketBoard = z.output<typeof marketBoard>;
export type BoardCell = z.output<typeof cell>;

// `what` names the checked value in the error: "The reply of open_energy_snapshot".
export function parseWorkspace(value: unknown, what = 'The workspace'): EnergyWorkspace {
  return checkValue(what, workspaceSchema, value);
}

export function parseSnapshot(value: unknown, what = 'The snapshot'): EnergySnapshot {
  return checkValue(what, energySnapshot, value);
}
