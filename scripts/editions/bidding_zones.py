# Which bidding zone a plant's point lies in, from the bidding-zone outlines of entsoe-py (MIT): a country of one
# zone holds its plants by the country; in a country of several, a plant goes to the zone whose outline holds its
# point, or, at sea or on a border the outlines draw a little off, to the nearest of the country's zones.
import json
import math
import pathlib

from editions.outlines import Part, segment_km

# The registry's zone codes as the outline files name them (the Italian zones as drawn since 2021).
OUTLINE_FILES = {
    "DE-LU": "DE_LU", "DK1": "DK_1", "DK2": "DK_2", "IT-NORTH": "IT_NORD", "IT-CNORTH": "IT_CNOR",
    "IT-CSOUTH": "IT_CSUD", "IT-SOUTH": "IT_SUD", "IT-Calabria": "IT_CALA", "IT-Sardinia": "IT_SARD",
    "IT-Sicily": "IT_SICI", "NO1": "NO_1", "NO2": "NO_2", "NO3": "NO_3", "NO4": "NO_4", "NO5": "NO_5",
    "SE1": "SE_1", "SE2": "SE_2", "SE3": "SE_3", "SE4": "SE_4",
}
# Bands of latitude the ray test looks up a ring's edges by: Norway's zones have tens of thousands of vertices.
BAND_DEGREES = 0.05
# A point this far outside every outline of its country's zones is not placed (another country, a bad point).
NEAREST_LIMIT_KM = 400.0


class ZoneShape:
    """One zone's outline: its parts, and per part the ring edges by band of latitude."""

    def __init__(self, code, polygons):
        self.code = code
        self.parts = [Part(rings) for rings in polygons]
        self.bands = []
        for part in self.parts:
            bands = {}
            for ring in part.rings:
                for a, b in zip(ring, ring[1:]):
                    for band in range(math.floor(min(a[1], b[1]) / BAND_DEGREES), math.floor(max(a[1], b[1]) / BAND_DEGREES) + 1):
                        bands.setdefault(band, []).append((a, b))
            self.bands.append(bands)

    def holds(self, lon, lat):
        for part, bands in zip(self.parts, self.bands):
            west, east, south, north = part.box
            if not (west <= lon <= east and south <= lat <= north):
                continue
            inside = False
            for (x0, y0), (x1, y1) in bands.get(math.floor(lat / BAND_DEGREES), ()):
                if (y0 > lat) != (y1 > lat) and lon < x0 + (lat - y0) * (x1 - x0) / (y1 - y0):
                    inside = not inside
            if inside:
                return True
        return False

    def distance_km(self, lon, lat):
        scale = math.cos(math.radians(lat))
        return min(segment_km(lon, lat, a, b, scale) for part in self.parts for ring in part.rings for a, b in zip(ring, ring[1:]))


def read_shapes(folder, codes):
    """The outlines of the zones among `codes` that have one in the folder, by zone code."""
    shapes = {}
    for code in codes:
        path = pathlib.Path(folder) / f"{OUTLINE_FILES.get(code, code)}.geojson"
        if not path.exists():
            continue
        polygons = []
        for feature in json.loads(path.read_text(encoding="utf-8"))["features"]:
            geometry = feature["geometry"]
            for polygon in geometry["coordinates"] if geometry["type"] == "MultiPolygon" else [geometry["coordinates"]]:
                polygons.append([[(lon, lat) for lon, lat in ring] for ring in polygon])
        shapes[code] = ZoneShape(code, polygons)
    return shapes


# A zone the outlines do not draw, held by its plants: Ukraine's Burshtyn island, the grid of Ivano-Frankivsk and
# Zakarpattia that ran apart from the rest of Ukraine, with the Burshtyn and Kalush plants; every other plant of
# the country stands in its main zone.
ISLANDS = {"UA-BEI": {"wri-gppd:WRI1005097", "wri-gppd:WRI1075855"}}
MAINLAND = {"UA": "UA-IPS"}


class Placement:
    """Places points in zones: `zones_of` gives each country's zones (a registry's), `shapes` their outlines."""

    def __init__(self, zones_of, shapes):
        self.zones_of, self.shapes = zones_of, shapes

    def zone_of_record(self, record):
        """The zone an edition record's plant stands in (see `zone_of`), an island's plants by their ids."""
        for zone, ids in ISLANDS.items():
            if record["id"] in ids and zone in self.zones_of.get(record["country"], []):
                return zone
        return self.zone_of(record["country"], *record["coordinates"])

    def zone_of(self, country, lon, lat):
        """The zone a plant of `country` at the point lies in; None where the country has no zone, or where its
        zones have no outline to tell them apart (the caller places those by the country)."""
        zones = self.zones_of.get(country, [])
        if len(zones) <= 1:
            return zones[0] if zones else None
        outlined = [zone for zone in zones if zone in self.shapes]
        if not outlined:
            return MAINLAND.get(country) if MAINLAND.get(country) in zones else None
        for zone in outlined:
            if self.shapes[zone].holds(lon, lat):
                return zone
        km, nearest = min((self.shapes[zone].distance_km(lon, lat), zone) for zone in outlined)
        return nearest if km <= NEAREST_LIMIT_KM else None


# The outlines of the countries of several zones, kept in the tree (their PROVENANCE.md says from where).
OUTLINES = pathlib.Path(__file__).resolve().parent / "zones"


def placement_for(registry, outlines=OUTLINES):
    """The placement of the board registry's zones (`zones`, each with its `countries`) by their outlines."""
    zones_of = {}
    for zone in registry["zones"]:
        for country in zone["countries"]:
            zones_of.setdefault(country, []).append(zone["code"])
    return Placement(zones_of, read_shapes(outlines, [zone["code"] for zone in registry["zones"]]))
