// A board selection and the items drawn highlighted with it.
import { frames, routes, tileByCode } from './layout';

export type BoardSelectionKind = 'zone' | 'country' | 'border';
export type BoardSelection = { kind: BoardSelectionKind; id: string };

export const selectKey = (selection: BoardSelection): string => `${selection.kind}:${selection.id}`;

export function parseSelectKey(value: string): BoardSelection | null {
  const match = /^(zone|country|border):(.+)$/.exec(value);
  return match ? { kind: match[1] as BoardSelectionKind, id: match[2] } : null;
}

export type Related = { zones: Set<string>; countries: Set<string>; routes: Set<string> };

// Routes touching the given zones, and the zones at their other ends.
function around(zones: Iterable<string>, related: Related): Related {
  const start = new Set(zones);
  for (const zone of start) related.zones.add(zone);
  for (const route of routes) {
    if (!start.has(route.from) && !start.has(route.to)) continue;
    related.routes.add(route.id);
    related.zones.add(route.from);
    related.zones.add(route.to);
  }
  return related;
}

// `routeId` maps a board border's id to the layout route it is drawn on.
export function relatedItems(
  selection: BoardSelection | null,
  routeId: (borderId: string) => string | null,
): Related | null {
  if (!selection) return null;
  const related: Related = { zones: new Set(), countries: new Set(), routes: new Set() };
  if (selection.kind === 'border') {
    const id = routeId(selection.id);
    const route = routes.find((entry) => entry.id === id);
    if (route) {
      related.routes.add(route.id);
      related.zones.add(route.from);
      related.zones.add(route.to);
    }
    return related;
  }
  if (selection.kind === 'zone') {
    tileByCode.get(selection.id)?.countries.forEach((country) => related.countries.add(country));
    return around([selection.id], related);
  }
  related.countries.add(selection.id);
  return around(frames.find((frame) => frame.code === selection.id)?.zones ?? [], related);
}
