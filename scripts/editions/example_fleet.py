# The fleet the built-in example day runs: the main edition's plants in service on its date (less the units of a
# group closed by then), each in the bidding zone it stands in; wind and solar from powerplantmatching's units,
# since the WRI copy holds a fraction of them.
import json

from editions import closures, powerplantmatching
from editions.reviewed_closures import REVIEWED_PART_CLOSURES

FUELS = ["nuclear", "hydro", "coal", "oil", "gas", "other", "wind", "solar"]
FUEL_OF = {"Nuclear": "nuclear", "Coal": "coal", "Petcoke": "coal", "Oil": "oil", "Gas": "gas", "Wind": "wind", "Solar": "solar"}
FROM_MATCHING = {"Wind": "wind", "Solar": "solar"}
CREDIT = f"Wind and solar capacity from {powerplantmatching.CREDIT}"


def fuel_of(record):
    return "hydro" if record["kind"] == "hydro" else FUEL_OF.get(record["technology"], "other")


class Fleet:
    """MW per fuel, by country and by zone: `country[(code, fuel)]`, `zone[(zone, fuel)]`."""

    def __init__(self, placement, zone_share):
        self.placement, self.zone_share = placement, zone_share
        self.country, self.zone = {}, {}

    def add(self, code, zone, fuel, mw):
        self.country[(code, fuel)] = self.country.get((code, fuel), 0.0) + mw
        # A country whose zones have no outline splits its plants by the zones' share of its demand.
        shares = [(zone, 1.0)] if zone else [(listed, self.zone_share.get(listed, 1.0)) for listed in self.placement.zones_of.get(code, [])]
        for listed, share in shares:
            self.zone[(listed, fuel)] = self.zone.get((listed, fuel), 0.0) + mw * share


def fleet(records, units, placement, year, zone_share=None):
    """The fleet operating in `year` (every plant and unit, whatever its dates, where `year` is None)."""
    found = Fleet(placement, zone_share or {})
    for record in records:
        if record["kind"] not in ("generation", "hydro") or not record["capacity"] or record["technology"] in FROM_MATCHING:
            continue
        mw = record["capacity"]["value"] if year is None else closures.capacity_on(record, year, REVIEWED_PART_CLOSURES)
        if mw:
            found.add(record["country"], placement.zone_of_record(record), fuel_of(record), mw)
    for unit in units:
        fuel = FROM_MATCHING.get(unit.fuel)
        if fuel and unit.country and unit.point and unit.capacity and (year is None or powerplantmatching.operating_in(unit, year)):
            found.add(unit.country, placement.zone_of(unit.country, *unit.point), fuel, unit.capacity)
    return found


def write_wind_and_solar(path, found):
    """The fleet's wind and solar MW by country and by zone, one figure per line, with its source."""
    table = {
        "source": CREDIT,
        "country": {f"{code} {fuel}": round(mw, 3) for (code, fuel), mw in sorted(found.country.items()) if fuel in FROM_MATCHING.values()},
        "zone": {f"{zone} {fuel}": round(mw, 3) for (zone, fuel), mw in sorted(found.zone.items()) if fuel in FROM_MATCHING.values()},
    }
    path.write_text(json.dumps(table, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


def read_wind_and_solar(path, into):
    """Adds the table `write_wind_and_solar` wrote to a fleet read from the edition alone."""
    table = json.loads(path.read_text(encoding="utf-8"))
    for part, target in (("country", into.country), ("zone", into.zone)):
        for key, mw in table[part].items():
            place, fuel = key.rsplit(" ", 1)
            target[(place, fuel)] = target.get((place, fuel), 0.0) + mw
    return into
