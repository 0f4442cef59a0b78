# The offline example capture read as an energy analyst would: a table of plausibility rules, each checked
# against the shipped capture and the shipped main inventory edition.
import json
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
from editions import bidding_zones, closures  # noqa: E402

DATA = ROOT / "energy" / "catalogue" / "data"
RENEWABLE = ("hydro", "wind", "solar")
FUEL_OF = {"Nuclear": "nuclear", "Coal": "coal", "Petcoke": "coal", "Oil": "oil", "Gas": "gas", "Wind": "wind", "Solar": "solar"}
GWH_PER_MILLION_M3 = 10.55


def read(name):
    return json.loads((DATA / name).read_text(encoding="utf-8"))


SNAPSHOT = read("bundled-snapshot.json")
BOARD = SNAPSHOT["marketBoard"]
EDITION = read("main-edition.json")
ZONES = {zone["code"]: zone for zone in BOARD["zones"]}


def edition_capacity():
    capacity = {}
    for record in EDITION:
        if record["kind"] in ("generation", "hydro") and record["capacity"]:
            fuel = "hydro" if record["kind"] == "hydro" else FUEL_OF.get(record["technology"], "other")
            key = (record["country"], fuel)
            capacity[key] = capacity.get(key, 0) + record["capacity"]["value"] / 1000
    return capacity


CAPACITY_GW = edition_capacity()
YEAR = int(BOARD["day"][:4])
REGISTRY = json.loads((ROOT / "energy" / "sources" / "data" / "board_registry.json").read_text(encoding="utf-8"))
PLACEMENT = bidding_zones.placement_for(REGISTRY)


def operating_capacity():
    """GW per fuel of the plants operating on the board's day: per country, and per zone for the plants whose
    point lies in one (a plant of a country whose zones have no outline is counted in none of them)."""
    by_country, by_zone = {}, {}
    for record in EDITION:
        if record["kind"] not in ("generation", "hydro") or not record["capacity"] or not closures.operating_on(record, YEAR):
            continue
        fuel = "hydro" if record["kind"] == "hydro" else FUEL_OF.get(record["technology"], "other")
        gw = record["capacity"]["value"] / 1000
        by_country[(record["country"], fuel)] = by_country.get((record["country"], fuel), 0) + gw
        zone = PLACEMENT.zone_of(record["country"], *record["coordinates"])
        if zone:
            by_zone[(zone, fuel)] = by_zone.get((zone, fuel), 0) + gw
    return by_country, by_zone


OPERATING_GW, ZONE_GW = operating_capacity()
LNG_COUNTRIES = {record["country"] for record in EDITION if record["kind"] == "lng"}
WORKING_GAS_TWH = {}
for record in EDITION:
    if record["kind"] == "storage" and record["capacity"]:
        code = record["country"]
        WORKING_GAS_TWH[code] = WORKING_GAS_TWH.get(code, 0) + record["capacity"]["value"] * GWH_PER_MILLION_M3 / 1000


def metrics(country):
    return {metric["key"]: metric["value"] for metric in country["metrics"]}


def value(cell):
    return cell["value"] if cell["state"] == "observed" else None


def fuels_within_capacity():
    for zone in BOARD["zones"]:
        for fuel in zone["fuelMix"]:
            ceiling = sum(CAPACITY_GW.get((country, fuel["fuel"]), 0) for country in zone["countries"])
            if fuel["value"] > ceiling + 0.005:
                yield f"{zone['code']} {fuel['fuel']} {fuel['value']} GW, capacity {ceiling:.2f} GW"


def fuels_from_plants_operating_on_the_day():
    for zone in BOARD["zones"]:
        for fuel in zone["fuelMix"]:
            ceiling = sum(OPERATING_GW.get((country, fuel["fuel"]), 0) for country in zone["countries"])
            if fuel["value"] > ceiling + 0.005:
                yield f"{zone['code']} {fuel['fuel']} {fuel['value']} GW, operating on {BOARD['day']} {ceiling:.2f} GW"


def fuels_from_plants_in_the_zone():
    for zone in BOARD["zones"]:
        # A zone without an outline is held by its country's plants, which the rule above bounds.
        if zone["code"] not in PLACEMENT.shapes and len(PLACEMENT.zones_of.get(zone["countries"][0], [])) > 1:
            continue
        for fuel in zone["fuelMix"]:
            ceiling = ZONE_GW.get((zone["code"], fuel["fuel"]), 0)
            if fuel["value"] > ceiling + 0.005:
                yield f"{zone['code']} {fuel['fuel']} {fuel['value']} GW, plants whose point lies in it {ceiling:.2f} GW"


def zones_balance_with_their_flows():
    export = dict.fromkeys(ZONES, 0.0)
    for border in BOARD["borders"]:
        export[border["from"]] += value(border["flow"])
        export[border["to"]] -= value(border["flow"])
    for code, zone in ZONES.items():
        demand, generation = value(zone["demand"]), value(zone["generation"])
        if abs(generation - demand - export[code]) > max(0.5, 0.1 * demand):
            yield f"{code} generates {generation} GW for {demand} GW of demand, its net flow {export[code]:+.2f} GW"


def renewable_share_from_mix():
    for zone in BOARD["zones"]:
        mix = {fuel["fuel"]: fuel["value"] for fuel in zone["fuelMix"]}
        demand = value(zone["demand"])
        expected = min(100.0, 100 * sum(mix.get(fuel, 0) for fuel in RENEWABLE) / demand)
        if abs(value(zone["renewableShare"]) - expected) > 0.15:
            yield f"{zone['code']} renewables {value(zone['renewableShare'])} %, its mix gives {expected:.1f} %"


def lng_only_at_terminals():
    for country in BOARD["countries"]:
        if value(country["lngSendOut"]) is not None and country["code"] not in LNG_COUNTRIES:
            yield f"board {country['code']} LNG send-out without a terminal"
    for country in SNAPSHOT["countries"]:
        if "lngSendOut" in metrics(country) and country["code"] not in LNG_COUNTRIES:
            yield f"{country['code']} LNG send-out without a terminal"


def storage_within_working_gas():
    for country in BOARD["countries"]:
        stock = value(country["gasStock"])
        if stock is None:
            continue
        room = WORKING_GAS_TWH.get(country["code"])
        if room is None or stock > room + 0.01:
            yield f"{country['code']} holds {stock} TWh, its storage sites {room} TWh"


def one_price_per_zone():
    for country in SNAPSHOT["countries"]:
        zones = [zone for zone in BOARD["zones"] if country["code"] in zone["countries"]]
        if len(zones) == 1 and abs(metrics(country)["price"] - value(zones[0]["price"])) > 0.005:
            yield f"{country['code']} {metrics(country)['price']} €/MWh, its zone {zones[0]['code']} {value(zones[0]['price'])}"


def spreads_are_price_differences():
    for border in BOARD["borders"]:
        expected = value(ZONES[border["to"]]["price"]) - value(ZONES[border["from"]]["price"])
        if abs(value(border["spread"]) - expected) > 0.011:
            yield f"{border['id']} spread {value(border['spread'])}, prices differ by {expected:.2f}"


def flows_within_the_smaller_zone():
    for border in BOARD["borders"]:
        smaller = min(value(ZONES[border["from"]]["demand"]), value(ZONES[border["to"]]["demand"]))
        if abs(value(border["flow"])) > 0.1 * smaller + 0.005:
            yield f"{border['id']} flow {value(border['flow'])} GW, smaller side's mean demand {smaller} GW"


def one_figure_per_country():
    board = {country["code"]: country for country in BOARD["countries"]}
    pairs = (("gasFill", "storageFill"), ("gasStock", "storageVolume"), ("gasWithdrawal", "withdrawal"), ("lngSendOut", "lngSendOut"))
    for country in SNAPSHOT["countries"]:
        stated = metrics(country)
        for cell, key in pairs:
            if value(board[country["code"]][cell]) != stated.get(key):
                yield f"{country['code']} {cell} {value(board[country['code']][cell])} on the board, {key} {stated.get(key)}"
        zones = [zone for zone in BOARD["zones"] if country["code"] in zone["countries"]]
        if len(zones) == 1 and zones[0]["countries"] == [country["code"]]:
            zone = zones[0]
            for key, expected in (("demand", value(zone["demand"]) * 24), ("renewablesShare", value(zone["renewableShare"]))):
                if abs(stated[key] - expected) > max(0.15, expected * 0.002):
                    yield f"{country['code']} {key} {stated[key]}, its zone {expected:.1f}"


RULES = [
    ("a zone generates only fuels its countries have capacity of, within it", fuels_within_capacity),
    ("a zone generates only from plants operating on its day", fuels_from_plants_operating_on_the_day),
    ("a zone generates only from plants whose point lies in it", fuels_from_plants_in_the_zone),
    ("each zone's generation less demand is its net border flow, within max(0.5 GW, 10 % of demand)", zones_balance_with_their_flows),
    ("a zone's renewables share is its mix's", renewable_share_from_mix),
    ("LNG send-out only where a terminal is", lng_only_at_terminals),
    ("gas in storage only where storage sites are, within their working gas", storage_within_working_gas),
    ("one price per bidding zone", one_price_per_zone),
    ("each spread is the difference of its zones' prices", spreads_are_price_differences),
    ("each flow within a tenth of the smaller zone's demand", flows_within_the_smaller_zone),
    ("a figure stated twice is one figure", one_figure_per_country),
]


class BundledSnapshotPlausibility(unittest.TestCase):
    def test_every_rule_holds(self):
        for name, rule in RULES:
            with self.subTest(name):
                faults = list(rule())
                self.assertEqual(faults[:5], [], f"{len(faults)} faults")


if __name__ == "__main__":
    unittest.main()
