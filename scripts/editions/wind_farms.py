# The EMODnet offshore wind farms release read as records: which of its entries are wind farms, which two
# entries are one farm, and the record each farm becomes.
import re

from editions import plant_merge, shapefile_reader
from editions.outlines import Part
from editions.reviewed_farms import APART_FROM_WRI, ONE_FARM, PART_OF, REVIEWED_FARMS, TWO_FARMS, WRI_OF_FARM

RELEASE = "20260127"
LAYERS = {"pt": "point", "pg": "polygon"}
SOURCE = {
    "source": "CETMAR / EMODnet Offshore Wind Farms",
    "sourceUrl": "https://emodnet.ec.europa.eu/geonetwork/srv/eng/catalog.search#/metadata/"
    "8201070b-4b0b-4d54-8910-abcea5dce57f",
    "vintage": "EMODnet Human Activities wind farms, release of 2026-01-27",
}
COUNTRIES = {
    "Belgium": "BE", "Denmark": "DK", "Estonia": "EE", "Finland": "FI", "France": "FR", "Germany": "DE",
    "Greece": "GR", "Ireland": "IE", "Italy": "IT", "Latvia": "LV", "Lithuania": "LT", "Netherlands": "NL",
    "Norway": "NO", "Poland": "PL", "Portugal": "PT", "Romania": "RO", "Spain": "ES", "Sweden": "SE",
    "United Kingdom": "GB",
}

# What the release lists that is no wind farm. Met masts and offshore transmission assets name themselves;
# the publisher marks test sites in STATUS; tidal and wave sites carry no such field and are named here.
MET_MAST, TRANSMISSION, TIDAL, WAVE, TEST_SITE, MARINE_TEST_SITE = (
    "a met mast", "an offshore transmission asset (OFTO)", "a tidal energy site", "a wave energy site", "a test site",
    "a marine-energy test site of the European Marine Energy Centre (no turbines, no capacity)",
)
NOT_WIND_BY_NAME = [
    (re.compile(r"^EMEC\b"), MARINE_TEST_SITE),
    (re.compile(r"\bMet Mast\b", re.I), MET_MAST),
    (re.compile(r"\bOFTO\b"), TRANSMISSION),
    (re.compile(r"\bTidal\b", re.I), TIDAL),
    (re.compile(r"\bTest (Site|Area)\b|\bMarine Energy Park \(BIMEP\)", re.I), TEST_SITE),
]
NOT_WIND_BY_ID = {
    "pt:297": WAVE,  # WavEC
    "pg:131": TIDAL,  # the West Anglesey Demonstration Zone, a tidal stream zone
    "pg:575": WAVE,  # the South Pembrokeshire Demonstration Zone
    "pg:147": TIDAL,  # Inner Sound, the MeyGen tidal array of the Pentland Firth: its 398 MW are the consented scheme
}
# No offshore turbine built carries more than this: a capacity per turbine above it is a faulty figure, and where a
# thousandth of it makes a turbine of a plausible size the release gave kW for MW ("Bockstigen 1", 2,750 for 2.75).
LARGEST_TURBINE_MW, SMALLEST_TURBINE_MW = 20.0, 0.1
NO_NAME = "no name in the release"
# One farm under two names: two polygons each holding the other's centroid, with the same stated capacity.
SAME_CAPACITY_SHARE = 0.01
# Entries this near with this like a capacity may be one farm drawn twice: a person reviews those in production.
TWIN_KM, TWIN_SHARE = 10.0, 0.02
# A WRI wind row this near a farm of this like a capacity, in the same country, is that farm on the main layer;
# the 2019 copy lists built farms, so never one still planned or approved.
WRI_KM, WRI_SHARE = 5.0, 0.10
NOT_BUILT = ("Planned", "Approved")


class Farm:
    """One entry of the release: its layer, OBJECTID (1..n in record order), attributes and geometry."""

    def __init__(self, layer, object_id, fields, shape):
        self.layer, self.object_id, self.fields = layer, object_id, fields
        self.key = f"{layer}:{object_id}"
        self.name = " ".join(fields["NAME"].split())
        self.country = COUNTRIES.get(fields["COUNTRY"])
        if layer == "pt":
            self.point, self.area, self.part = tuple(shape), None, None
        else:
            self.point, _ = shapefile_reader.area_weighted_centroid(shape)
            self.area = float(fields["AREA_SQKM"])
            self.part = Part(shape)

    def number(self, field):
        # dBase numbers cannot be empty: the release writes 0 for unknown.
        value = float(self.fields[field] or 0)
        return None if value == 0 else value

    def label(self):
        return f"{LAYERS[self.layer]} record {self.object_id}"


def read_release(folder):
    farms = []
    for layer in LAYERS:
        stem = folder / f"EMODnet_HA_Energy_WindFarms_{layer}_{RELEASE}"
        shapes = shapefile_reader.read_shapes(stem.with_suffix(".shp"))
        table = shapefile_reader.read_table(stem.with_suffix(".dbf"))
        if len(shapes) != len(table):
            raise SystemExit(f"{stem.name}: {len(shapes)} shapes but {len(table)} table records.")
        farms += [Farm(layer, index, fields, shape) for index, (fields, shape) in enumerate(zip(table, shapes), 1) if fields]
    return farms


def not_wind(farm):
    """What the entry is when it is no wind farm, else None."""
    if farm.key in NOT_WIND_BY_ID:
        return NOT_WIND_BY_ID[farm.key]
    if farm.fields["STATUS"] == "Test site":
        return TEST_SITE
    kind = next((kind for pattern, kind in NOT_WIND_BY_NAME if pattern.search(farm.name)), None)
    # A wind demonstration project may name the test site it stands on ("Forthwind ... Test Site").
    return None if kind == TEST_SITE and "wind" in farm.name.casefold() else kind


def same_farm(a, b):
    """Whether two entries are one farm: one name in both layers, or two polygons over one area with one capacity."""
    if a.country != b.country:
        return False
    if a.layer != b.layer:
        return a.name.casefold() == b.name.casefold()
    if a.layer != "pg" or not (a.part.holds(*b.point) and b.part.holds(*a.point)):
        return False
    ca, cb = a.number("POWER_MW"), b.number("POWER_MW")
    return ca is not None and cb is not None and abs(ca - cb) <= SAME_CAPACITY_SHARE * max(ca, cb)


def standing(farm):
    # Of two entries for one farm, the polygon (an area) stands, then the later update, then the first listed.
    return (farm.layer == "pg", farm.number("UPDT_YEAR") or 0, -farm.object_id)


def select(farms, reviewed=REVIEWED_FARMS):
    """The farms to keep, the entries left out with the reason, {kept key: [entries merged into it]} and the
    near pairs kept apart with the reason. `reviewed` holds a person's verdicts on near entries."""
    left_out = []
    candidates = []
    for farm in farms:
        kind = not_wind(farm)
        reason = f"no wind farm: {kind}" if kind else (None if farm.name else NO_NAME)
        if reason is None and farm.country is None:
            reason = f"country {farm.fields['COUNTRY']!r} is not one the atlas draws"
        if reason:
            left_out.append((farm, reason))
        else:
            candidates.append(farm)
    merged = {}
    gone = set()
    for index, farm in enumerate(candidates):
        for other in candidates[index + 1:]:
            if farm.key in gone or other.key in gone or not same_farm(farm, other):
                continue
            keep, drop = sorted((farm, other), key=standing, reverse=True)
            merged.setdefault(keep.key, []).append(drop)
            gone.add(drop.key)
    kept = [farm for farm in candidates if farm.key not in gone]
    kept = join(kept, merged, [(keys, why) for verdict, keys, why in reviewed if verdict == ONE_FARM])
    kept = join(kept, merged, [(keys, why) for verdict, keys, why in reviewed if verdict == PART_OF], kept_last=True)
    apart_by_review = {frozenset(keys): why for verdict, keys, why in reviewed if verdict == TWO_FARMS}
    kept_apart, unreviewed, same_name = [], [], []
    for a, b in near_twins(kept):
        why = apart_by_review.get(frozenset((a.key, b.key)))
        if why:
            kept_apart.append((a, b, f"two farms after review: {why}"))
        elif a.name.casefold() == b.name.casefold():
            same_name.append(((a.key, b.key), "one name, one capacity, within 10 km: one farm"))
        elif a.fields["STATUS"] == b.fields["STATUS"] == "Production":
            unreviewed.append(f"{a.key} {a.name!r} and {b.key} {b.name!r}")
        else:
            kept_apart.append((a, b, "names differ and they are not both in production; not reviewed"))
    if unreviewed:
        raise SystemExit("Farms in production near each other with one capacity, not reviewed in "
                         "scripts/editions/reviewed_farms.py: " + "; ".join(unreviewed))
    kept = join(kept, merged, same_name)
    return kept, left_out, merged, kept_apart


def carried(farm, merged):
    # What an entry carries: its figures and fields, and the entries already left to it.
    figures = sum(farm.number(field) is not None for field in ("POWER_MW", "START_YEAR", "N_TURBINES", "UPDT_YEAR"))
    fields = bool(farm.fields["TYPE_INST"]) + bool(farm.fields["NOTES"])
    return (figures + fields + len(merged.get(farm.key, [])), standing(farm))


def join(kept, merged, groups, kept_last=False):
    """Each group of keys made one farm: the entry that carries most stands (or, `kept_last`, the group's last
    entry, which the others are part of), the others left to it with the reason."""
    by_key = {farm.key: farm for farm in kept}
    gone = set()
    for keys, why in groups:
        members = [by_key[key] for key in keys if key in by_key and key not in gone]
        if len(members) < 2:
            continue
        keep = members[-1] if kept_last else max(members, key=lambda farm: carried(farm, merged))
        if kept_last:
            keep.parts = True
        for drop in members:
            if drop is keep:
                continue
            merged.setdefault(keep.key, []).extend([drop] + merged.pop(drop.key, []))
            gone.add(drop.key)
        if not kept_last:
            keep.reviews = getattr(keep, "reviews", []) + [why]
    return [farm for farm in kept if farm.key not in gone]


def near_twins(farms):
    """Pairs of entries in one country within TWIN_KM with capacities within TWIN_SHARE, in file order."""
    pairs = []
    for index, a in enumerate(farms):
        for b in farms[index + 1:]:
            ca, cb = a.number("POWER_MW"), b.number("POWER_MW")
            if a.country != b.country or ca is None or cb is None or abs(a.point[1] - b.point[1]) > TWIN_KM / 100:
                continue
            if plant_merge.capacities_agree(ca, cb, TWIN_SHARE) and plant_merge.distance_km(a.point, b.point) <= TWIN_KM:
                pairs.append((a, b))
    return pairs


def match_wri(records, rows, apart=APART_FROM_WRI, reviewed=WRI_OF_FARM):
    """The main edition's WRI wind rows each record stands for: {record id: [row]}, nearest first, each once.
    `rows` are the WRI copy's wind rows as (id, name, country code, point, MW); `reviewed` the rows a person
    found to be a farm the rules miss."""
    candidates = []
    for record in records:
        if not record["capacity"] or record["status"] in NOT_BUILT:
            continue
        for row_id, name, country, point, mw in rows:
            if country != record["country"] or abs(point[1] - record["coordinates"][1]) > WRI_KM / 100:
                continue
            if apart.get(row_id, (None,))[0] == record["id"].split(":", 2)[2]:
                continue
            km = plant_merge.distance_km(point, tuple(record["coordinates"]))
            if km <= WRI_KM and plant_merge.capacities_agree(mw, record["capacity"]["value"], WRI_SHARE):
                candidates.append((km, record["id"], row_id, name, mw))
    found, taken = {}, set()
    by_row = {row[0]: row for row in rows}
    by_record = {record["id"].split(":", 2)[2]: record for record in records}
    for row_ids, (key, why) in reviewed.items():
        record = by_record[key]
        for row_id in row_ids:
            _, name, _, point, mw = by_row[row_id]
            found.setdefault(record["id"], []).append((row_id, name, mw, plant_merge.distance_km(point, tuple(record["coordinates"])), why))
            taken.add(row_id)
    for km, record_id, row_id, name, mw in sorted(candidates):
        if record_id in found or row_id in taken:
            continue
        found[record_id] = [(row_id, name, mw, km, None)]
        taken.add(row_id)
    return found


def add_note(record, note):
    notes = record["details"].get("sourceNotes")
    record["details"]["sourceNotes"] = note if not notes else notes + " " + note
    record["details"] = dict(sorted(record["details"].items()))


def figures(farm):
    capacity = farm.number("POWER_MW")
    return f"{capacity:g} MW" if capacity is not None else "no capacity"


FILLED_FROM_OTHER = (("START_YEAR", "commissioningYear", "start year"), ("N_TURBINES", "turbines", "turbine count"))


def fill_in(result, other):
    """Takes the figures the other entry gives and this one lacks; says which."""
    taken = []
    for field, key, label in FILLED_FROM_OTHER:
        value = other.number(field)
        if key not in result["details"] and value is not None:
            result["details"][key] = int(value)
            taken.append(label)
    capacity = other.number("POWER_MW")
    if result["capacity"] is None and capacity is not None:
        result["capacity"] = {"value": capacity, "unit": "MW"}
        result["details"].pop("capacityNote", None)
        taken.append("capacity")
    return f", which gives this record its {' and '.join(taken)}" if taken else ""


def area_text(area):
    """An area in km² to three significant figures in plain digits: "3,740", "52", "0.00783"."""
    if area >= 100:
        return f"{round(area, 3 - len(str(int(area)))):,.0f}"
    return f"{float(f'{area:.3g}'):g}"


def record(farm, merged):
    details = {"sourceRecordId": str(farm.object_id)}
    if farm.layer == "pt":
        details["coordinateAccuracy"] = "source point; metre accuracy unverified"
    else:
        details["coordinateAccuracy"] = f"area-weighted centroid of the source polygon ({area_text(farm.area)} km²)"
        if not farm.part.holds(*farm.point):
            details["coordinateAccuracy"] += "; it falls outside the polygon itself, which is curved or in several parts"
    for field, key in (("UPDT_YEAR", "sourceUpdated"), ("START_YEAR", "commissioningYear"), ("N_TURBINES", "turbines")):
        value = farm.number(field)
        if value is not None:
            details[key] = str(int(value)) if key == "sourceUpdated" else int(value)
    if farm.fields["TYPE_INST"]:
        details["facilityType"] = farm.fields["TYPE_INST"]
    capacity = farm.number("POWER_MW")
    turbines = farm.number("N_TURBINES")
    if capacity is not None and turbines and capacity / turbines > LARGEST_TURBINE_MW:
        if SMALLEST_TURBINE_MW <= capacity / 1000 / turbines <= LARGEST_TURBINE_MW:
            details["capacityNote"] = (f"The release gives {capacity:g} MW for {int(turbines)} turbines, more than any "
                                       f"offshore turbine carries: its figure is kW, and this record carries "
                                       f"{capacity / 1000:g} MW.")
            capacity = capacity / 1000
        else:
            details["capacityNote"] = (f"The release gives {capacity:g} MW for {int(turbines)} turbines, more than any "
                                       "offshore turbine carries; no capacity is made of it.")
            capacity = None
    if capacity is None and "capacityNote" not in details:
        details["capacityNote"] = "The release gives no capacity (its capacity field holds 0, which stands for unknown)."
    result = {
        "id": f"emodnet-wind:{RELEASE}:{farm.key}",
        "name": farm.name,
        "country": farm.country,
        "kind": "generation",
        "technology": "Offshore wind",
        "coordinates": [round(farm.point[0], 6), round(farm.point[1], 6)],
        "capacity": {"value": capacity, "unit": "MW"} if capacity is not None else None,
        **SOURCE,
        "status": farm.fields["STATUS"],
        "details": details,
    }
    notes = farm.fields["NOTES"]
    if notes:
        add_note(result, notes.rstrip(".") + ".")
    if len(merged) == 1:
        other = merged[0]
        taken = fill_in(result, other)
        add_note(result, f"Also {other.label()} of the release, \"{other.name}\" ({figures(other)}), the same farm; "
                         f"that entry is left to this record{taken}.")
    elif merged:
        # Several entries in one sentence: a record's notes are short texts.
        taken = "".join(fill_in(result, other) for other in merged).replace(", which gives this record its", ",")
        entries = [f"{other.label()} \"{other.name}\" ({figures(other)})" for other in merged]
        add_note(result, f"Also, the same farm, the release's {', '.join(entries[:-1])} and {entries[-1]}; those "
                         f"entries are left to this record{', which takes from them its' + taken[1:] if taken else ''}.")
    for why in getattr(farm, "reviews", []):
        add_note(result, f"Joined after review: {why}.")
    if getattr(farm, "parts", False):
        add_note(result, "By review, they are parts of this farm.")
    result["details"] = dict(sorted(result["details"].items()))
    return result
