#!/usr/bin/env python3
# Prints the main edition's capacity by fuel for the largest countries beside powerplantmatching v0.6.0's
# units running in 2024, and Norway's hydro beside the JRC database's own: the check an analyst makes first on a
# fleet. Closed records and closed units are left out of both, as are the closed units of a group.
# Usage: tools/fleet_by_fuel.py [edition.json ...] [--data folder]   (default: the shipped main edition)
import argparse
import csv
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
from editions import closures, powerplantmatching  # noqa: E402
from editions.reviewed_closures import REVIEWED_PART_CLOSURES  # noqa: E402

FUELS = ("hydro", "nuclear", "coal", "gas", "oil", "wind", "solar", "bio", "other")
# The edition's technologies (WRI's primary fuels) and powerplantmatching's fuel types in those families.
FAMILY = {
    "Coal": "coal", "Petcoke": "coal", "Hard Coal": "coal", "Lignite": "coal", "Gas": "gas", "Natural Gas": "gas",
    "Oil": "oil", "Nuclear": "nuclear", "Hydro": "hydro", "Wind": "wind", "Solar": "solar", "Biomass": "bio",
    "Solid Biomass": "bio", "Biogas": "bio",
}
YEAR = closures.LAST_YEAR
COUNTRIES = 10


def edition_gw(path):
    gw = {}
    for record in json.loads(pathlib.Path(path).read_text(encoding="utf-8")):
        if record["kind"] not in ("generation", "hydro") or not record["capacity"]:
            continue
        fuel = "hydro" if record["kind"] == "hydro" else FAMILY.get(record["technology"], "other")
        key = (record["country"], fuel)
        gw[key] = gw.get(key, 0) + closures.capacity_on(record, YEAR, REVIEWED_PART_CLOSURES) / 1000
    return gw


def matching_gw(units):
    gw = {}
    for unit in units:
        if unit.country and (unit.date_out is None or unit.date_out > YEAR):
            key = (unit.country, FAMILY.get(unit.fuel, "other"))
            gw[key] = gw.get(key, 0) + unit.capacity / 1000
    return gw


def jrc_gw(inventory, code):
    with open(inventory / "jrc-hydro-power-plant-database.csv", encoding="utf-8-sig", newline="") as table:
        return sum(float(row["installed_capacity_MW"]) for row in csv.DictReader(table) if row["country_code"] == code) / 1000


def total(gw, country):
    return sum(value for (code, _), value in gw.items() if code == country)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("editions", nargs="*", default=[str(ROOT / "energy" / "catalogue" / "data" / "main-edition.json")])
    parser.add_argument("--data", default=str(ROOT.parent / "shared" / "data"))
    options = parser.parse_args()
    inventory = pathlib.Path(options.data) / "inventory"
    columns = [edition_gw(path) for path in options.editions]
    reference = matching_gw(powerplantmatching.read(inventory))
    largest = sorted({code for code, _ in reference}, key=lambda code: -total(reference, code))[:COUNTRIES]
    names = [pathlib.Path(path).name for path in options.editions]
    print(f"GW running in {YEAR}; columns: " + " / ".join(names) + " / powerplantmatching v0.6.0")
    print("country " + " ".join(f"{fuel:>20}" for fuel in FUELS))
    for code in largest:
        cells = ["/".join(f"{column.get((code, fuel), 0):.1f}" for column in columns + [reference]) for fuel in FUELS]
        print(f"{code:7} " + " ".join(f"{cell:>20}" for cell in cells))
    jrc = jrc_gw(inventory, "NO")
    hydro = " / ".join(f"{column.get(('NO', 'hydro'), 0):.1f} GW ({column.get(('NO', 'hydro'), 0) / jrc:.2f}x)" for column in columns)
    print(f"Norway's hydro: {hydro}; JRC alone {jrc:.1f} GW; powerplantmatching {reference.get(('NO', 'hydro'), 0):.1f} GW")


if __name__ == "__main__":
    main()
