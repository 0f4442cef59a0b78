// Where the market board draws each zone tile, country frame and border route: an orthogonal schematic
// on a grid of cells, built from the one board registry the back end writes boards from, so the board
// knows exactly the zones, countries and borders the captures can hold.
import registry from '../../../energy/sources/data/board_registry.json';

export type Rect = { x: number; y: number; width: number; height: number };
export type Point = { x: number; y: number };
export type Direction = 'right' | 'down' | 'left' | 'up';

export type Tile = Rect & { code: string; label: string; countries: string[] };
export type CountryKind = 'market' | 'shared-market' | 'no-market';
export type Frame = Rect & { code: string; name: string; zones: string[]; kind: CountryKind; header: Rect };
export type Route = {
  id: string;
  from: string;
  to: string;
  path: string;
  label: Point;
  direction: Direction;
  start: Point;
  end: Point;
};

export const boardWidth = 1488;
export const boardHeight = 1114;

const column = 160;
const row = 106;
const left = 24;
const top = 27;
const tileHeight = 70;
const headerHeight = 18;
const padding = 6;

// Grid cells [column, row] of each zone; the four large zones span two columns.
const zoneCells: Record<string, [number, number]> = {
  NO3: [2, 0],
  NO4: [3, 0],
  SE1: [4, 0],
  FI: [5, 0],
  NO5: [2, 1],
  NO1: [3, 1],
  SE2: [4, 1],
  EE: [5, 1],
  NO2: [2, 2],
  SE3: [4, 2],
  LV: [5, 2],
  DK1: [2, 3],
  DK2: [3, 3],
  SE4: [4, 3],
  LT: [5, 3],
  NL: [1, 4],
  'DE-LU': [2, 4],
  PL: [4, 4],
  'UA-IPS': [5, 4],
  BE: [0, 5],
  CZ: [2, 5],
  SK: [3, 5],
  HU: [4, 5],
  'UA-BEI': [5, 5],
  RO: [6, 5],
  FR: [0, 6],
  CH: [2, 6],
  AT: [3, 6],
  SI: [4, 6],
  HR: [5, 6],
  RS: [6, 6],
  ES: [0, 7],
  'IT-NORTH': [2, 7],
  BG: [7, 7],
  PT: [0, 8],
  'IT-Sardinia': [2, 8],
  'IT-CNORTH': [3, 8],
  'IT-CSOUTH': [4, 8],
  'IT-Sicily': [2, 9],
  'IT-Calabria': [3, 9],
  'IT-SOUTH': [4, 9],
  GR: [6, 9],
};

const wideZones = new Set(['DE-LU', 'ES', 'FR', 'IT-NORTH']);

// Countries drawn as a footprint of their own: those without a zone, and Luxembourg, whose zone it
// shares with Germany.
const footprintCells: Record<string, [number, number]> = {
  IS: [0, 0],
  RU: [7, 0],
  IE: [0, 2],
  GB: [1, 2],
  BY: [6, 2],
  LI: [1, 3],
  LU: [1, 5],
  MD: [7, 5],
  GE: [8, 7],
  BA: [5, 7],
  ME: [6, 7],
  AL: [5, 8],
  MK: [6, 8],
  XK: [7, 8],
  TR: [8, 8],
  MT: [1, 9],
  CY: [8, 9],
};

const tileAt = ([col, line]: [number, number], width: number): Rect => ({
  x: left + col * column + (column - 92) / 2,
  y: top + line * row + headerHeight + padding,
  width,
  height: tileHeight,
});

// A tile's label names the zone's countries, and the zone where its country has several.
function tileLabel(code: string, countries: string[]): string {
  const names = countries
    .map((country) => registry.countries.find((entry) => entry.code === country)?.name ?? country)
    .join(' and ');
  const shared = countries.some(
    (country) => registry.zones.filter((zone) => zone.countries.includes(country)).length > 1,
  );
  return shared ? `${names} (${code})` : names;
}

export const tiles: Tile[] = registry.zones.map((zone) => ({
  code: zone.code,
  label: tileLabel(zone.code, zone.countries),
  countries: zone.countries,
  ...tileAt(zoneCells[zone.code], wideZones.has(zone.code) ? 240 : 92),
}));

export const tileByCode = new Map(tiles.map((tile) => [tile.code, tile]));

function union(rects: Rect[]): Rect {
  const x = Math.min(...rects.map((rect) => rect.x));
  const y = Math.min(...rects.map((rect) => rect.y));
  const right = Math.max(...rects.map((rect) => rect.x + rect.width));
  const bottom = Math.max(...rects.map((rect) => rect.y + rect.height));
  return { x, y, width: right - x, height: bottom - y };
}

export { union as unionOf };

function frameAround(area: Rect): { rect: Rect; header: Rect } {
  const rect = {
    x: area.x - padding,
    y: area.y - padding - headerHeight,
    width: area.width + 2 * padding,
    height: area.height + 2 * padding + headerHeight,
  };
  return { rect, header: { x: rect.x, y: rect.y, width: rect.width, height: headerHeight } };
}

export const frames: Frame[] = registry.countries.map((country) => {
  const zones = registry.zones.filter((zone) => zone.countries.includes(country.code)).map((zone) => zone.code);
  const footprint = footprintCells[country.code];
  const kind: CountryKind =
    zones.length === 0
      ? 'no-market'
      : zones.some((zone) => (tileByCode.get(zone)?.countries.length ?? 0) > 1)
        ? 'shared-market'
        : 'market';
  const area = footprint ? tileAt(footprint, 92) : union(zones.map((zone) => tileByCode.get(zone)!));
  const { rect, header } = frameAround(area);
  return { code: country.code, name: country.name, zones, kind, ...rect, header };
});

export const frameByCode = new Map(frames.map((frame) => [frame.code, frame]));

const centre = (rect: Rect): Point => ({ x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 });

type Segment = { from: Point; to: Point };

export const labelBox = (point: Point): Rect => ({ x: point.x - 26, y: point.y - 8, width: 52, height: 16 });
const overlaps = (a: Rect, b: Rect) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

function directionOf({ from, to }: Segment): Direction {
  if (from.y === to.y) return to.x > from.x ? 'right' : 'left';
  return to.y > from.y ? 'down' : 'up';
}

// The label sits on the route where its box covers no tile, no country header's text and no earlier
// label, as near the middle of a segment as it can; failing that clear of the tiles and the headers'
// text, then of the tiles alone; on the middle of the longest segment when nothing is clear. A route
// between two rows crosses the lower row's country header, so its label sits just below the upper tile.
function placeLabel(segments: Segment[], taken: Rect[]): { point: Point; direction: Direction } {
  return (
    clearPlace(segments, [...tileRects, ...headerTextRects, ...taken]) ??
    clearPlace(segments, [...tileRects, ...taken]) ??
    clearPlace(segments, tileRects) ??
    middleOf(segments)
  );
}

const along = (segment: Segment, t: number) => ({
  x: segment.from.x + (segment.to.x - segment.from.x) * t,
  y: segment.from.y + (segment.to.y - segment.from.y) * t,
});
const length = (segment: Segment) => Math.abs(segment.to.x - segment.from.x) + Math.abs(segment.to.y - segment.from.y);

function middleOf(segments: Segment[]): { point: Point; direction: Direction } {
  const longest = segments.reduce((wider, segment) => (length(segment) > length(wider) ? segment : wider));
  return { point: along(longest, 0.5), direction: directionOf(longest) };
}

function clearPlace(segments: Segment[], blocked: Rect[]): { point: Point; direction: Direction } | null {
  let best: { point: Point; direction: Direction; score: number } | null = null;
  for (const segment of segments) {
    // One unit at a time: between two rows the only clear places are a few units long.
    const steps = Math.max(1, Math.floor(length(segment)));
    for (let step = 0; step <= steps; step += 1) {
      const t = step / steps;
      const score = Math.abs(t - 0.5) * length(segment);
      if (best && score >= best.score) continue;
      const point = along(segment, t);
      const box = labelBox(point);
      if (blocked.some((rect) => overlaps(rect, box))) continue;
      best = { point, direction: directionOf(segment), score };
    }
  }
  return best;
}

const tileRects: Rect[] = [];
// The band of each country header its code, name and gas text are drawn in (10 px text on a baseline
// 13 below the header's top).
export const headerTextRects: Rect[] = frames.map(({ header }) => ({
  x: header.x,
  y: header.y + 4,
  width: header.width,
  height: 11,
}));

// A route leaves its first zone sideways towards the second zone's column and turns once to reach it
// from above or below; zones in one row or column are joined by one straight segment.
function routeLines(from: string, to: string): { start: Point; end: Point; segments: Segment[] } {
  const a = tileByCode.get(from)!;
  const b = tileByCode.get(to)!;
  const ca = centre(a);
  const cb = centre(b);
  const downwards = cb.y > ca.y;
  const rightwards = cb.x > ca.x;
  let start: Point;
  let end: Point;
  let segments: Segment[];
  if (Math.abs(ca.y - cb.y) < 1) {
    start = { x: rightwards ? a.x + a.width : a.x, y: ca.y };
    end = { x: rightwards ? b.x : b.x + b.width, y: ca.y };
    segments = [{ from: start, to: end }];
  } else if (ca.x >= b.x && ca.x <= b.x + b.width) {
    start = { x: ca.x, y: downwards ? a.y + a.height : a.y };
    end = { x: ca.x, y: downwards ? b.y : b.y + b.height };
    segments = [{ from: start, to: end }];
  } else {
    start = { x: rightwards ? a.x + a.width : a.x, y: ca.y };
    end = { x: cb.x, y: downwards ? b.y : b.y + b.height };
    const corner = { x: cb.x, y: ca.y };
    segments = [
      { from: start, to: corner },
      { from: corner, to: end },
    ];
  }
  return { start, end, segments };
}

tileRects.push(...tiles);

// Labels are placed in the registry's order, each clear of those before it; a label that still covers
// another label or a header's text then looks again with every other label in place, a few times over,
// since one placed later may have left it room.
const lines = registry.borders.map((border) => routeLines(border.from, border.to));
const placed = lines.map(() => ({ point: { x: 0, y: 0 }, direction: 'right' as Direction }));
lines.forEach((line, at) => {
  placed[at] = placeLabel(
    line.segments,
    placed.slice(0, at).map(({ point }) => labelBox(point)),
  );
});
for (let round = 0; round < 3; round += 1) {
  lines.forEach((line, at) => {
    const box = labelBox(placed[at].point);
    const others = placed.filter((_, other) => other !== at).map(({ point }) => labelBox(point));
    const onLabel = others.some((rect) => overlaps(rect, box));
    if (!onLabel && !headerTextRects.some((rect) => overlaps(rect, box))) return;
    const better =
      clearPlace(line.segments, [...tileRects, ...headerTextRects, ...others]) ??
      (onLabel ? clearPlace(line.segments, [...tileRects, ...others]) : null);
    if (better) placed[at] = better;
  });
}

export const routes: Route[] = registry.borders.map(({ from, to }, at) => {
  const { start, end, segments } = lines[at];
  const path = `M${start.x} ${start.y}${segments.map((segment) => (segment.from.y === segment.to.y ? `H${segment.to.x}` : `V${segment.to.y}`)).join('')}`;
  return { id: `${from}--${to}`, from, to, path, label: placed[at].point, direction: placed[at].direction, start, end };
});

// A board border finds its route by its two zones, in either order; `reversed` says the border's
// positive direction runs from the route's `to` towards its `from`.
const routeByPair = new Map(routes.map((entry) => [[entry.from, entry.to].sort().join('|'), entry]));

export function routeOf(from: string, to: string): { route: Route; reversed: boolean } | null {
  const found = routeByPair.get([from, to].sort().join('|'));
  return found ? { route: found, reversed: found.from !== from } : null;
}

export const fullBounds: Rect = { x: 0, y: 0, width: boardWidth, height: boardHeight };

export const tileCentre = centre;
