# Closure years for the main edition's records, from powerplantmatching's matched units: a unit that names a
# record's WRI or JRC id and carries a closure year says the plant closed, where its other facts agree with the
# record; a nuclear unit or a plant over 1 GW closes only by a reviewed entry (reviewed_closures.py).
from editions.plant_merge import distance_km, name_words, share_a_word

RELEASE = "powerplantmatching v0.6.0"
# The release is of September 2024: a later closure year is a plan.
LAST_YEAR = 2024
# A source lists the plants of its release: a closure year before it disagrees with the source's own listing of
# the plant and is taken only from a reviewed entry (the WRI copy's 2019 releases, the JRC database of 2024).
LISTED = {"wri-gppd:": ("the WRI copy of", 2019), "jrc-hydro:": ("the JRC database of", 2024)}
# A plant that closes within a few years of its start reads as a fault of the data (a repowering, a mismatch).
SHORTEST_LIFE_YEARS = 5
REVIEW_ABOVE_MW = 1000.0
# A unit matched to a record whose point lies farther away is another plant, or a match made in error.
FARTHEST_KM = 10.0
# A unit that names no WRI or JRC id may be the plant of a record it matches by place, fuel, capacity and name
# (the one record of its fuel within this reach, capacity within this share and sharing a name word); such a
# match is ours, not the compilation's, and closes the record only by a reviewed entry.
PLACE_KM = 1.0
PLACE_CAPACITY_SHARE = 0.10

# Each source's fuels in the families a closure's unit must share with the record.
FAMILY = {
    "Coal": "coal", "Petcoke": "coal", "Hard Coal": "coal", "Lignite": "coal", "Gas": "gas", "Natural Gas": "gas",
    "Oil": "oil", "Nuclear": "nuclear", "Hydro": "hydro", "Wind": "wind", "Solar": "solar", "Biomass": "bio",
    "Solid Biomass": "bio", "Biogas": "bio", "Waste": "waste", "Geothermal": "geothermal",
}
# How an edition record is told closed: its status, which the page and the example day read. A plant shut
# down but not closed for good (held under occupation, say) is out of service from the year its status gives.
STATUS_PREFIX = "Closed in "
SHUT_DOWN_PREFIX = "Shut down since "
# A farm whose dismantling a later source records, in the year of its record.
DISMANTLED_PREFIX = "Dismantled by "

CLOSED, RUNNING, SHUT_DOWN, DISMANTLED = "closed", "running", "shut down", "dismantled"
PREFIX_OF = {SHUT_DOWN: SHUT_DOWN_PREFIX, DISMANTLED: DISMANTLED_PREFIX}


def status(year):
    return f"{STATUS_PREFIX}{year} ({RELEASE})"


def closure_year(record):
    """The year a record's status says it closed, or None for a record not known closed."""
    text = record.get("status") or ""
    if not text.startswith(STATUS_PREFIX):
        return None
    year = text[len(STATUS_PREFIX):len(STATUS_PREFIX) + 4]
    return int(year) if year.isdigit() else None


def out_of_service_year(record):
    """The year from which a record's plant runs no more, closed or shut down, or None."""
    text = record.get("status") or ""
    for prefix in (STATUS_PREFIX, SHUT_DOWN_PREFIX, DISMANTLED_PREFIX):
        year = text[len(prefix):len(prefix) + 4]
        if text.startswith(prefix) and year.isdigit():
            return int(year)
    return None


def operating_on(record, year):
    """Whether the record stands for a plant still operating in that year (one closed in it is not)."""
    closed = out_of_service_year(record)
    return closed is None or closed > year


def capacity_on(record, year, part_closures=None):
    """The MW of the record's plant operating in that year: none once it is out of service, less the units of a
    group closed by then (`part_closures`: id -> (((year, MW, units), ...), why), the reviewed entries)."""
    mw = (record.get("capacity") or {}).get("value") or 0
    if not operating_on(record, year):
        return 0.0
    # Only a record that says it closed in part (its `closedInPart` detail) runs less than its capacity.
    said = "closedInPart" in (record.get("details") or {})
    parts = (part_closures or {}).get(record["id"], ((),))[0] if said else ()
    return max(0.0, mw - sum(closed for closed_in, closed, _ in parts if closed_in <= year))


def start_year(unit):
    return int(unit.date_in) if unit.date_in is not None else None


def end_year(unit):
    return int(unit.date_out) if unit.date_out is not None else None


def record_ids(unit):
    return ["wri-gppd:" + wri for wri in unit.wri] + ["jrc-hydro:" + jrc for jrc in unit.jrc]


def units_by_record(units):
    linked = {}
    for unit in units:
        for record_id in record_ids(unit):
            linked.setdefault(record_id, []).append(unit)
    return linked


def family_of(record):
    return FAMILY.get(record["technology"]) if record["kind"] == "generation" else "hydro"


def units_by_place(records, units, linked):
    """The closed units that name no id, each given to the one record it matches by place, fuel, capacity and
    name, where that record is matched to no unit by id: {record id: [unit]}."""
    open_records = [record for record in records if record["id"] not in linked and (record.get("capacity") or {}).get("value")]
    cells = {}
    for record in open_records:
        lon, lat = record["coordinates"]
        cells.setdefault((round(lon * 10), round(lat * 10)), []).append(record)
    found = {}
    for unit in units:
        if unit.wri or unit.jrc or unit.point is None or unit.date_out is None or unit.date_out > LAST_YEAR:
            continue
        words = name_words(unit.name)
        x, y = round(unit.point[0] * 10), round(unit.point[1] * 10)
        near = [record for dx in (-1, 0, 1) for dy in (-1, 0, 1) for record in cells.get((x + dx, y + dy), [])
                if family_of(record) == FAMILY.get(unit.fuel) and distance_km(unit.point, record["coordinates"]) <= PLACE_KM
                and abs(record["capacity"]["value"] - unit.capacity) <= PLACE_CAPACITY_SHARE * max(record["capacity"]["value"], unit.capacity)
                and share_a_word(words, name_words(record["name"]))]
        if len(near) == 1:
            found.setdefault(near[0]["id"], []).append(unit)
    return found


class Finding:
    """What the rules made of one record a unit says closed: `year` set when the record is marked closed;
    `why` the reason it was or was not; `reviewed` whether a person's entry decided it."""

    def __init__(self, record, units, year=None, why="", reviewed=False):
        self.record, self.units, self.year, self.why, self.reviewed = record, units, year, why, reviewed
        self.by_place = False
        # The status's wording where it is not a closure ("Shut down since ").
        self.prefix = None


def unit_text(unit):
    return f"unit {unit.id} \"{unit.name}\" ({unit.fuel}, {unit.capacity:g} MW, {start_year(unit) or '?'}–{end_year(unit)})"


def judge(record, units, reviewed, by_place=False):
    """The finding on a record whose matched units name a closure year up to LAST_YEAR, or None. A record matched
    to its units by place alone closes only by a reviewed entry: the compilation did not make that match."""
    closing = [unit for unit in units if unit.date_out is not None and unit.date_out <= LAST_YEAR]
    entry = reviewed.get(record["id"])
    if entry is not None:
        # A reviewed entry stands on its own evidence, whether or not a unit gives a closure year.
        verdict, year, reason = entry[:3]
        finding = Finding(record, closing, year if verdict != RUNNING else None, reason, True)
        finding.prefix = PREFIX_OF.get(verdict)
        return finding
    if not closing:
        return None
    listed = "; ".join(unit_text(unit) for unit in closing)
    running = [unit for unit in units if unit.date_out is None or unit.date_out > LAST_YEAR]
    if running:
        return Finding(record, closing, why=f"{unit_text(running[0])} of the same record is still open")
    fuel = family_of(record)
    other = [unit for unit in closing if FAMILY.get(unit.fuel) != fuel]
    if other:
        return Finding(record, closing, why=f"another plant: the record is {record['technology']}, {unit_text(other[0])}")
    far = [unit for unit in closing if unit.point and distance_km(unit.point, record["coordinates"]) > FARTHEST_KM]
    if far:
        km = distance_km(far[0].point, record["coordinates"])
        return Finding(record, closing, why=f"another plant: {unit_text(far[0])} lies {km:.0f} km from the record's point")
    short = [unit for unit in closing if unit.date_in is not None and unit.date_out - unit.date_in < SHORTEST_LIFE_YEARS]
    if short:
        return Finding(record, closing, why=f"a closure within {SHORTEST_LIFE_YEARS} years of the start reads as a fault: {unit_text(short[0])}")
    year = max(end_year(unit) for unit in closing)
    capacity = (record.get("capacity") or {}).get("value", 0)
    if by_place:
        return Finding(record, closing, why=f"unreviewed: matched by place, fuel, capacity and name, not by the compilation ({listed})")
    if fuel == "nuclear" or capacity > REVIEW_ABOVE_MW or any(unit.capacity > REVIEW_ABOVE_MW for unit in closing):
        return Finding(record, closing, why=f"unreviewed: a nuclear unit or a plant over 1 GW closes only by a reviewed entry ({listed})")
    source, listed_in = next((entry for prefix, entry in LISTED.items() if record["id"].startswith(prefix)), ("", 0))
    if year < listed_in:
        return Finding(record, closing, why=f"disputed: {source} {listed_in} still lists the plant ({listed})")
    return Finding(record, closing, year, f"{RELEASE}: {listed}")


def apply(records, units, reviewed):
    """Marks the records with a closure year, in status and notes; returns every finding, marked or not."""
    linked = units_by_record(units)
    placed = units_by_place(records, units, linked)
    linked.update(placed)
    # A reviewed entry may name the unit of a record the compilation did not match by id.
    by_id = {unit.id: unit for unit in units}
    for record_id, entry in reviewed.items():
        if len(entry) > 3 and entry[3] in by_id and by_id[entry[3]] not in linked.get(record_id, []):
            linked.setdefault(record_id, []).append(by_id[entry[3]])
    findings = []
    for record in records:
        finding = judge(record, linked.get(record["id"], []), reviewed, record["id"] in placed)
        if finding is None:
            continue
        finding.by_place = record["id"] in placed
        findings.append(finding)
        if finding.prefix:
            record["status"] = f"{finding.prefix}{finding.year} (reviewed)"
        elif finding.year is not None:
            record["status"] = status(finding.year) if finding.year in {end_year(unit) for unit in finding.units} else f"{STATUS_PREFIX}{finding.year} (reviewed)"
    stale = sorted(set(reviewed) - {finding.record["id"] for finding in findings if finding.reviewed})
    return findings, stale


def finding_note(finding):
    """The sentence every record a unit says closed carries in its notes, marked or not."""
    units = "; ".join(unit_text(unit) for unit in finding.units)
    if finding.by_place:
        units += f", which names no id of this record but matches it by place, fuel, capacity and name"
    held = f" {RELEASE} has {units}." if units else f" {RELEASE} gives no closure year up to {LAST_YEAR}."
    if finding.year is not None and not finding.reviewed:
        return f"Closed in {finding.year} by {RELEASE} ({units}; CC BY 4.0)."
    if finding.prefix:
        return f"{finding.prefix}{finding.year}, reviewed: {finding.why}.{held}"
    if finding.year is not None:
        return f"Closed in {finding.year}, reviewed: {finding.why}.{held}"
    if finding.reviewed and not units:
        return f"Reviewed, in service: {finding.why}."
    if finding.reviewed:
        return f"{RELEASE} gives a closure year ({units}); reviewed, not closed: {finding.why}."
    return f"{RELEASE} gives a closure year ({units}); not taken: {finding.why}."


def listing(findings, record_table):
    """The edition notes' part on closures: every record marked, reviewed or left unmarked, with the reason."""
    marked = [finding for finding in findings if finding.year is not None]
    running = [finding for finding in findings if finding.year is None and finding.reviewed]
    open_ = [finding for finding in findings if finding.year is None and not finding.reviewed]
    mw = sum((finding.record.get("capacity") or {}).get("value", 0) for finding in marked)
    lines = ["### Closed plants", "",
             f"{RELEASE} (CC BY 4.0) has a closure year up to {LAST_YEAR} for units of the shipped "
             "records (matched by the WRI or JRC id the unit names; a unit that names none, by place, fuel, capacity and name: "
             f"the one record within {PLACE_KM:g} km of its fuel, capacity within {PLACE_CAPACITY_SHARE:.0%} and sharing a name "
             "word; or by a reviewed entry). A record is marked closed (its status \"Closed in <year> (...)\") where the unit shares its "
             f"fuel, lies within {FARTHEST_KM:g} km, ran at least {SHORTEST_LIFE_YEARS} years and no unit of the same "
             "record is still open, and the year is not before the source's own release (WRI 2019, JRC 2024); a nuclear unit or "
             "a plant over 1 GW closes only by a reviewed entry (`scripts/editions/reviewed_closures.py`, each with "
             "its evidence), as does a closure the compilation does not give (Hinkley Point B, La Spezia); a plant "
             "shut down but not closed for good says so (\"Shut down since <year> (reviewed)\").", "",
             f"Marked closed or shut down ({len(marked)}, {mw:,.0f} MW):", ""]
    lines += record_table([(finding.record, f"{finding.year}: {finding.why}") for finding in marked])
    lines += ["", f"Reviewed and found running ({len(running)}): the closure year is a plan, or covers units of the "
              "site that are not the plant the record stands for.", ""]
    lines += record_table([(finding.record, finding.why) for finding in running])
    lines += ["", f"Not marked ({len(open_)}): the closure is not established from the evidence at hand.", ""]
    lines += record_table([(finding.record, finding.why) for finding in open_])
    return lines
