# The powerplantmatching v0.6.0 compilation read as evidence: which WRI and JRC ids each of its units was
# matched from, its names and its fuels. No record is made of it; what it settles is checked and credited.
import ast
import csv

CREDIT = "powerplantmatching (PyPSA), release v0.6.0, CC BY 4.0"
FILE = "powerplantmatching/powerplants-v0.6.0.csv"
# The compilation names countries in English; the editions write them as the atlas does.
COUNTRIES = {
    "Albania": "AL", "Austria": "AT", "Belgium": "BE", "Bosnia and Herzegovina": "BA", "Bulgaria": "BG",
    "Croatia": "HR", "Czechia": "CZ", "Denmark": "DK", "Estonia": "EE", "Finland": "FI", "France": "FR",
    "Germany": "DE", "Greece": "GR", "Hungary": "HU", "Ireland": "IE", "Italy": "IT", "Kosovo": "XK",
    "Latvia": "LV", "Lithuania": "LT", "Luxembourg": "LU", "Moldova": "MD", "Montenegro": "ME",
    "Netherlands": "NL", "North Macedonia": "MK", "Norway": "NO", "Poland": "PL", "Portugal": "PT",
    "Romania": "RO", "Serbia": "RS", "Slovakia": "SK", "Slovenia": "SI", "Spain": "ES", "Sweden": "SE",
    "Switzerland": "CH", "Ukraine": "UA", "United Kingdom": "GB",
}


class Unit:
    def __init__(self, row):
        self.id = row.get("id", "")
        self.name = row["Name"]
        self.fuel = row["Fueltype"]
        self.country = COUNTRIES.get(row["Country"])
        self.capacity = float(row["Capacity"] or 0)
        self.point = (float(row["lon"]), float(row["lat"])) if row["lat"] and row["lon"] else None
        self.date_in = float(row["DateIn"]) if row["DateIn"] else None
        self.date_out = float(row["DateOut"]) if row["DateOut"] else None
        ids = ast.literal_eval(row["projectID"]) if row["projectID"].strip() else {}
        self.wri = sorted(ids.get("GPD", ()))
        # The JRC ids carry a "JRC-" prefix ("JRC-H110") the database's own ids do not.
        self.jrc = sorted(jrc.removeprefix("JRC-") for jrc in ids.get("JRC", ()))


def read(inventory):
    with open(inventory / FILE, encoding="utf-8", newline="") as table:
        return [Unit(row) for row in csv.DictReader(table)]


def linked_pairs(units):
    """The (WRI id, JRC id) pairs a unit was matched from."""
    return frozenset((wri, jrc) for unit in units for wri in unit.wri for jrc in unit.jrc)


def by_wri(units):
    """Each WRI id's units."""
    found = {}
    for unit in units:
        for wri in unit.wri:
            found.setdefault(wri, []).append(unit)
    return found


def operating_in(unit, year):
    """Whether the unit ran in that year, as far as the compilation says (an unknown date counts as running)."""
    return (unit.date_in is None or unit.date_in <= year) and (unit.date_out is None or unit.date_out > year)
