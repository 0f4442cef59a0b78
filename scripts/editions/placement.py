# The check that a record's point lies in the country it is filed under, against the atlas's outlines: a
# point on its country's European land, near it, or at sea within reach of its coast stays; a fault whose
# mend is evident is mended and says so; any other point is left out, with the reason.
KEEP, MEND, LEAVE_OUT = "keep", "mend", "leave out"
# Where a record's technology can stand: offshore wind farms, wave and tidal sites, LNG terminals and gas
# storage in offshore fields stand at sea as well; every other plant on land.
LAND, LAND_OR_SEA = "land", "land or sea"
# The technologies that can stand at sea. The WRI copy's "Wind" does not tell offshore farms from onshore ones.
AT_SEA = {"Wind", "Offshore wind", "Wave and Tidal", "LNG terminal", "Gas storage"}

# The 1:50m outlines draw borders and coasts to within a few kilometres: a point this near its own
# country's outline counts as inside it (border rivers, harbours, estuaries).
LAND_TOLERANCE_KM = 8.0
# A country's sites at sea (offshore wind, platforms, island terminals) lie within its exclusive economic
# zone, which reaches 200 nautical miles from the coast at most.
SEA_MARGIN_KM = 370.4


class Verdict:
    def __init__(self, action, reason=None, country=None, coordinates=None):
        self.action, self.reason = action, reason
        self.country, self.coordinates = country, coordinates


def ground_of(technology):
    return LAND_OR_SEA if technology in AT_SEA else LAND


def place(outlines, names, record_id, country, lon, lat, reviewed, ground=LAND_OR_SEA):
    """The verdict on one record's point. `names` gives a country's English name by code; `reviewed` holds the
    records a person checked by hand: id -> (action, country or None, reason[, mended point]); `ground` says
    whether the record's technology can stand at sea."""
    if record_id in reviewed:
        action, mended_country, reason, *point = reviewed[record_id]
        return Verdict(action, reason, mended_country or country, list(point[0]) if point else [lon, lat])
    part = outlines.part_holding(country, lon, lat)
    if part is not None:
        if part.european:
            return Verdict(KEEP, country=country, coordinates=[lon, lat])
        return Verdict(LEAVE_OUT, f"outside {names(country)}'s European territory ({where(lon, lat)})")
    if outlines.distance_km(country, lon, lat, LAND_TOLERANCE_KM) is not None:
        return Verdict(KEEP, country=country, coordinates=[lon, lat])
    land = outlines.country_at(lon, lat)
    off_coast = land is None and outlines.distance_km(country, lon, lat, SEA_MARGIN_KM) is not None
    if off_coast and ground == LAND_OR_SEA:
        return Verdict(KEEP, country=country, coordinates=[lon, lat])
    swapped = outlines.part_holding(country, lat, lon)
    if swapped is not None and swapped.european:
        return Verdict(
            MEND,
            f"The source gives latitude {lat} and longitude {lon}, which lie outside {names(country)}; "
            "swapped, they lie in it, and this record carries them swapped.",
            country,
            [lat, lon],
        )
    if off_coast:
        return Verdict(LEAVE_OUT, f"the point ({where(lon, lat)}) lies at sea, more than {LAND_TOLERANCE_KM:g} km from "
                       f"{names(country)}'s coast, where a plant of this kind cannot stand")
    if land is None and near_overseas(outlines, country, lon, lat):
        return Verdict(LEAVE_OUT, f"outside {names(country)}'s European territory ({where(lon, lat)})")
    if land is None:
        return Verdict(LEAVE_OUT, f"the point ({where(lon, lat)}) lies at sea, far from {names(country)}")
    return Verdict(LEAVE_OUT, f"the point ({where(lon, lat)}) lies in {names(land)}, not in {names(country)}")


def near_overseas(outlines, country, lon, lat):
    # Sites at sea around an overseas part (an island department's harbour) belong to that part.
    for part in outlines.countries.get(country, []):
        if part.european:
            continue
        west, east, south, north = part.box
        if west - 1 <= lon <= east + 1 and south - 1 <= lat <= north + 1:
            return True
    return False


def where(lon, lat):
    return f"{abs(lat):g}° {'N' if lat >= 0 else 'S'}, {abs(lon):g}° {'E' if lon >= 0 else 'W'}"
