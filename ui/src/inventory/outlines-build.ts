// The build step behind the map's and the atlas's outlines: Natural Earth's 1:50m countries, projected
// with the map's fixed projection, clipped to the map and written as one asset of small path texts.
import { geoPath, type GeoPermissibleObjects } from 'd3';
import type { Feature, Geometry, MultiPolygon, Polygon } from 'geojson';
import { feature } from 'topojson-client';
import type { GeometryCollection, Topology } from 'topojson-specification';
import { mapProjection } from './projection.ts';

// The atlas countries: one icon each, drawn from their European territory.
export const atlasCodes = [
  'AL',
  'AT',
  'BA',
  'BE',
  'BG',
  'BY',
  'CH',
  'CY',
  'CZ',
  'DE',
  'DK',
  'EE',
  'ES',
  'FI',
  'FR',
  'GB',
  'GR',
  'HR',
  'HU',
  'IE',
  'IT',
  'LT',
  'LU',
  'LV',
  'MD',
  'ME',
  'MK',
  'MT',
  'NL',
  'NO',
  'PL',
  'PT',
  'RO',
  'RS',
  'SE',
  'SI',
  'SK',
  'TR',
  'UA',
  'XK',
  'XN',
] as const;

// Neighbours drawn as land around them; Spain, Portugal, Norway and France come again whole, with
// the islands and territories their icons leave out.
export const neighbourCodes = [
  'TN',
  'SY',
  'ES',
  'SA',
  'RU',
  'PT',
  'NO',
  'MA',
  'LY',
  'LB',
  'KZ',
  'JO',
  'IL',
  'PS',
  'IQ',
  'IR',
  'IS',
  'GE',
  'FR',
  'EG',
  'GL',
  'FO',
  'AZ',
  'AM',
  'DZ',
] as const;

// ISO 3166 numeric codes as the atlas file names its countries; two have no code there and go by name.
const numericCodes: Record<string, string> = {
  '008': 'AL',
  '040': 'AT',
  '070': 'BA',
  '056': 'BE',
  '100': 'BG',
  '112': 'BY',
  '756': 'CH',
  '196': 'CY',
  '203': 'CZ',
  '276': 'DE',
  '208': 'DK',
  '233': 'EE',
  '724': 'ES',
  '246': 'FI',
  '250': 'FR',
  '826': 'GB',
  '300': 'GR',
  '191': 'HR',
  '348': 'HU',
  '372': 'IE',
  '380': 'IT',
  '440': 'LT',
  '442': 'LU',
  '428': 'LV',
  '498': 'MD',
  '499': 'ME',
  '807': 'MK',
  '470': 'MT',
  '528': 'NL',
  '578': 'NO',
  '616': 'PL',
  '620': 'PT',
  '642': 'RO',
  '688': 'RS',
  '752': 'SE',
  '705': 'SI',
  '703': 'SK',
  '792': 'TR',
  '804': 'UA',
  '788': 'TN',
  '760': 'SY',
  '682': 'SA',
  '643': 'RU',
  '504': 'MA',
  '434': 'LY',
  '422': 'LB',
  '398': 'KZ',
  '400': 'JO',
  '376': 'IL',
  '275': 'PS',
  '368': 'IQ',
  '364': 'IR',
  '352': 'IS',
  '268': 'GE',
  '818': 'EG',
  '304': 'GL',
  '234': 'FO',
  '031': 'AZ',
  '051': 'AM',
  '012': 'DZ',
};
const namedCodes: Record<string, string> = { Kosovo: 'XK', 'N. Cyprus': 'XN' };

// The area land is drawn in, in map units: well beyond the map's own area (x 42 to 527, y −2 to 421),
// so that zooming out to 0.6 shows no cut edges.
const mapExtent: [[number, number], [number, number]] = [
  [-360, -300],
  [930, 760],
];

// An icon keeps the parts of a country that lie in Europe's box (no Canaries, Azores, Svalbard or
// overseas departments).
function europeanParts(geometry: Geometry): Geometry | null {
  const inEurope = (polygon: Polygon['coordinates']) => {
    const ring = polygon[0];
    const lon = ring.reduce((sum, point) => sum + point[0], 0) / ring.length;
    const lat = ring.reduce((sum, point) => sum + point[1], 0) / ring.length;
    return lon > -11 && lon < 45 && lat > 34 && lat < 72;
  };
  if (geometry.type === 'Polygon') return inEurope(geometry.coordinates) ? geometry : null;
  if (geometry.type !== 'MultiPolygon') return geometry;
  const kept = geometry.coordinates.filter(inEurope);
  return kept.length ? ({ type: 'MultiPolygon', coordinates: kept } satisfies MultiPolygon) : null;
}

export type Outlines = {
  // Per atlas country: its outline and the view box that frames it.
  icons: Record<string, { path: string; viewBox: string }>;
  // The land drawn under the map's points, in drawing order.
  land: { code: string; path: string }[];
};

function rounded(path: string | null): string {
  return (path ?? '').replace(/-?\d+\.\d+/g, (number) => String(Math.round(Number(number) * 10) / 10));
}

export function buildOutlines(topology: Topology): Outlines {
  const collection = topology.objects.countries as GeometryCollection<{ name: string }>;
  const byCode = new Map<string, Feature<Geometry, { name: string }>>();
  for (const geometry of collection.geometries) {
    const code =
      (geometry.id !== undefined && numericCodes[String(geometry.id)]) ||
      namedCodes[(geometry.properties as { name?: string } | undefined)?.name ?? ''];
    if (code) byCode.set(code, feature(topology, geometry) as Feature<Geometry, { name: string }>);
  }
  const missing = [...atlasCodes, ...neighbourCodes].filter((code) => !byCode.has(code));
  if (missing.length) throw new Error(`The atlas file lacks ${missing.join(', ')}.`);

  const clipped = geoPath(mapProjection().clipExtent(mapExtent));
  const whole = mapProjection();
  const icons: Outlines['icons'] = {};
  for (const code of atlasCodes) {
    const geometry = europeanParts(byCode.get(code)!.geometry);
    if (!geometry) throw new Error(`${code} has no European outline.`);
    const path = geoPath(whole);
    const [[x0, y0], [x1, y1]] = path.bounds(geometry as GeoPermissibleObjects);
    const pad = Math.max(x1 - x0, y1 - y0) * 0.04;
    icons[code] = {
      path: rounded(path(geometry as GeoPermissibleObjects)),
      viewBox: [x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad]
        .map((value) => Math.round(value * 10) / 10)
        .join(' '),
    };
  }
  const land = [...atlasCodes, ...neighbourCodes].map((code) => ({
    code,
    path: rounded(clipped(byCode.get(code)!.geometry as GeoPermissibleObjects)),
  }));
  return { icons, land };
}
