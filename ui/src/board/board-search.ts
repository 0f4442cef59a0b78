// What the market board shows for a search and a region: the zones, countries and routes to draw and
// the bounds the view fits, or null when nothing matches.
import { frames, fullBounds, routes, tiles, unionOf, type Rect } from './layout';

export type Shown = {
  zones: Set<string>;
  countries: Set<string>;
  routes: Set<string>;
  bounds: Rect;
  filtered: boolean;
};

export const noMatchText = 'No matching market areas or countries.';

const separators = /[\s↔–>-]+/;
const words = (text: string) => text.toLowerCase().split(separators).filter(Boolean);
const zoneCodes = new Map(tiles.map((tile) => [tile.code.toLowerCase(), tile.code]));
// Zone codes written with blanks where they hold hyphens, as a query's words see them.
const codeWords = tiles.map((tile) => ({ code: tile.code, words: words(tile.code) }));

// Two zone codes joined by a separator, in either order: the routes between them.
function borderRoutes(query: string): string[] {
  const parts = words(query);
  for (const first of codeWords) {
    const head = first.words;
    if (head.some((word, index) => parts[index] !== word)) continue;
    const rest = parts.slice(head.length);
    const second = codeWords.find(
      (entry) =>
        entry.code !== first.code &&
        entry.words.length === rest.length &&
        entry.words.every((word, index) => rest[index] === word),
    );
    if (!second) continue;
    const found = routes.filter(
      (route) =>
        (route.from === first.code && route.to === second.code) ||
        (route.from === second.code && route.to === first.code),
    );
    if (found.length) return found.map((route) => route.id);
  }
  return [];
}

export function shownItems(query: string, regionCountries: readonly string[] | null): Shown | null {
  const trimmed = query.trim();
  if (!trimmed && !regionCountries) {
    return {
      zones: new Set(tiles.map((tile) => tile.code)),
      countries: new Set(frames.map((frame) => frame.code)),
      routes: new Set(routes.map((route) => route.id)),
      bounds: fullBounds,
      filtered: false,
    };
  }
  const zones = new Set<string>();
  const countries = new Set<string>();
  if (!trimmed) {
    tiles.forEach((tile) => zones.add(tile.code));
  } else {
    const exact = zoneCodes.get(trimmed.toLowerCase());
    if (exact) {
      zones.add(exact);
    } else {
      const wanted = words(trimmed);
      const matches = (text: string) => wanted.every((word) => text.toLowerCase().includes(word));
      for (const id of borderRoutes(trimmed)) {
        const route = routes.find((entry) => entry.id === id)!;
        zones.add(route.from);
        zones.add(route.to);
      }
      for (const frame of frames) {
        if (!matches(`${frame.code} ${frame.name}`)) continue;
        countries.add(frame.code);
        frame.zones.forEach((zone) => zones.add(zone));
      }
      tiles.filter((tile) => matches(`${tile.code} ${tile.label}`)).forEach((tile) => zones.add(tile.code));
    }
  }
  if (regionCountries) {
    const inRegion = (code: string) =>
      tiles.find((tile) => tile.code === code)?.countries.some((country) => regionCountries.includes(country)) ?? false;
    [...zones].filter((zone) => !inRegion(zone)).forEach((zone) => zones.delete(zone));
    [...countries]
      .filter((country) => !regionCountries.includes(country))
      .forEach((country) => countries.delete(country));
  }
  frames.filter((frame) => frame.zones.some((zone) => zones.has(zone))).forEach((frame) => countries.add(frame.code));
  const shownRoutes = new Set(
    routes.filter((route) => zones.has(route.from) && zones.has(route.to)).map((route) => route.id),
  );
  const rects: Rect[] = [
    ...tiles.filter((tile) => zones.has(tile.code)),
    ...frames.filter((frame) => countries.has(frame.code)),
  ];
  if (rects.length === 0) return null;
  const box = unionOf(rects);
  return {
    zones,
    countries,
    routes: shownRoutes,
    bounds: { x: box.x - 20, y: box.y - 20, width: box.width + 40, height: box.height + 40 },
    filtered: true,
  };
}
