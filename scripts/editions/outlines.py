# The atlas's own country outlines (Natural Earth 1:50m, the page's world-atlas file) for the edition scripts'
# check that a record's point lies in the country it is filed under.
import json
import math
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
ATLAS_FILE = ROOT / "ui" / "node_modules" / "world-atlas" / "countries-50m.json"

# The atlas file names countries by ISO 3166 numeric code; Kosovo and Northern Cyprus go by name.
NUMERIC = {
    "008": "AL", "040": "AT", "070": "BA", "056": "BE", "100": "BG", "112": "BY", "756": "CH", "196": "CY",
    "203": "CZ", "276": "DE", "208": "DK", "233": "EE", "724": "ES", "246": "FI", "250": "FR", "826": "GB",
    "300": "GR", "191": "HR", "348": "HU", "372": "IE", "380": "IT", "440": "LT", "442": "LU", "428": "LV",
    "498": "MD", "499": "ME", "807": "MK", "470": "MT", "528": "NL", "578": "NO", "616": "PL", "620": "PT",
    "642": "RO", "688": "RS", "752": "SE", "705": "SI", "703": "SK", "792": "TR", "804": "UA", "643": "RU",
    "352": "IS", "268": "GE", "234": "FO", "020": "AD", "492": "MC", "674": "SM", "438": "LI", "336": "VA",
}
NAMED = {"Kosovo": "XK", "N. Cyprus": "XN"}

# The box the atlas draws each country's European territory from (a part whose ring's mean point lies
# outside it, such as an overseas department, is no part of the country's European outline).
EUROPE_BOX = (-11.0, 45.0, 34.0, 72.0)
EARTH_KM = 6371.0088


class Part:
    """One polygon of a country: its rings (the first the outer one) and their bounding box."""

    def __init__(self, rings):
        # A part that crosses the antimeridian (Russia's east) is unwrapped to longitudes beyond 180.
        if max(lon for lon, _ in rings[0]) - min(lon for lon, _ in rings[0]) > 180:
            rings = [[(lon + 360 if lon < 0 else lon, lat) for lon, lat in ring] for ring in rings]
        self.rings = rings
        lons = [lon for ring in rings for lon, _ in ring]
        lats = [lat for ring in rings for _, lat in ring]
        self.box = (min(lons), max(lons), min(lats), max(lats))
        outer = rings[0]
        mean_lon = sum(lon for lon, _ in outer) / len(outer)
        mean_lat = sum(lat for _, lat in outer) / len(outer)
        west, east, south, north = EUROPE_BOX
        self.european = west < mean_lon < east and south < mean_lat < north

    def holds(self, lon, lat):
        west, east, south, north = self.box
        if east > 180 and lon < 0:
            lon += 360
        if not (west <= lon <= east and south <= lat <= north):
            return False
        inside = False
        for ring in self.rings:
            for (x0, y0), (x1, y1) in zip(ring, ring[1:]):
                if (y0 > lat) != (y1 > lat) and lon < x0 + (lat - y0) * (x1 - x0) / (y1 - y0):
                    inside = not inside
        return inside


class Outlines:
    """Countries by code, each a list of parts."""

    def __init__(self, countries, names):
        self.countries = countries
        self.names = names

    def name(self, code):
        return self.names.get(code, code)

    @classmethod
    def read(cls, path=ATLAS_FILE):
        if not path.exists():
            raise SystemExit(f"{path} is missing; run scripts/setup, which installs the page's packages.")
        topology = json.loads(path.read_text(encoding="utf-8"))
        (sx, sy), (tx, ty) = topology["transform"]["scale"], topology["transform"]["translate"]
        arcs = []
        for arc in topology["arcs"]:
            x = y = 0
            points = []
            for dx, dy in arc:
                x, y = x + dx, y + dy
                points.append((x * sx + tx, y * sy + ty))
            arcs.append(points)

        def ring(indexes):
            points = []
            for index in indexes:
                arc = arcs[index] if index >= 0 else arcs[~index][::-1]
                points.extend(arc if not points else arc[1:])
            return points

        countries = {}
        names = {}
        for geometry in topology["objects"]["countries"]["geometries"]:
            # Countries the editions do not name are kept under their numeric code: they are land all the same.
            name = geometry.get("properties", {}).get("name")
            code = NUMERIC.get(str(geometry.get("id"))) or NAMED.get(name) or f"#{geometry.get('id') or name}"
            if geometry["type"] not in ("Polygon", "MultiPolygon"):
                continue
            polygons = geometry["arcs"] if geometry["type"] == "MultiPolygon" else [geometry["arcs"]]
            countries[code] = [Part([ring(indexes) for indexes in polygon]) for polygon in polygons]
            names[code] = name or code
        return cls(countries, names)

    def part_holding(self, code, lon, lat):
        return next((part for part in self.countries.get(code, []) if part.holds(lon, lat)), None)

    def country_at(self, lon, lat, codes=None):
        """The country whose outline holds the point, or None at sea (or outside the listed codes)."""
        for code in codes or self.countries:
            if self.part_holding(code, lon, lat):
                return code
        return None

    def distance_km(self, code, lon, lat, limit_km):
        """The distance from the point to the country's European outline, or None when beyond the limit."""
        best = None
        reach = limit_km / 111.0
        scale = math.cos(math.radians(lat))
        for part in self.countries.get(code, []):
            if not part.european:
                continue
            west, east, south, north = part.box
            if lat < south - reach or lat > north + reach or lon < west - reach / max(scale, 0.1) or lon > east + reach / max(scale, 0.1):
                continue
            for ring in part.rings:
                for a, b in zip(ring, ring[1:]):
                    km = segment_km(lon, lat, a, b, scale)
                    if best is None or km < best:
                        best = km
        return best if best is not None and best <= limit_km else None


def segment_km(lon, lat, a, b, scale):
    # Kilometres on a plane tangent at the point: exact enough for margins of a few hundred kilometres.
    ax, ay = (a[0] - lon) * scale, a[1] - lat
    bx, by = (b[0] - lon) * scale, b[1] - lat
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, -(ax * dx + ay * dy) / length))
    x, y = ax + t * dx, ay + t * dy
    return math.radians(math.hypot(x, y)) * EARTH_KM
