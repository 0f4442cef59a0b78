# The offline example capture read as an energy analyst would: a table of plausibility rules, each checked
# against the shipped capture and the shipped main inventory edition.
import json
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
from editions import bidding_zones, example_fleet  # noqa: E402

DATA = ROOT / "energy" / "catalogue" / "data"
RENEWABLE = ("hydro", "wind", "solar")
GWH_PER_MILLION_M3 = 10.55
# A zone's generation less demand is its net flow but for the rounding of its figures to 0.01 GW.
BALANCE_GW = 0.05
# Nuclear operating on the example's day, by the reviewed closures: Belgium's Doel 4 and Tihange 3 only (Doel 1
# to 3, Tihange 1 and 2 closed 2022-2025), no plant in Ukraine's Burshtyn island, and Zaporizhzhia shut down.
NUCLEAR_ON_THE_DAY = {"BE": 1.038 + 1.0458, "UA-BEI": 0.0, "UA-IPS": 2.0 + 2.835 + 3.0, "DE-LU": 0.0}


def read(name):
    return json.loads((DATA / name).read_text(encoding="utf-8"))


SNAPSHOT = read("bundled-snapshot.json")
BOARD = SNAPSHOT["marketBoard"]
EDITION = read("main-edition.json")
ZONES = {zone["code"]: zone for zone in BOARD["zones"]}


YEAR = int(BOARD["day"][:4])
REGISTRY = json.loads((ROOT / "energy" / "sources" / "data" / "board_registry.json").read_text(encoding="utf-8"))
PLACEMENT = bidding_zones.placement_for(REGISTRY)


def fleet_gw(year):
    """GW per fuel, by country and by zone, of the edition's plants (those operating in `year`, or all where it is
    None) with the wind and solar the example ran."""
    found = example_fleet.read_wind_and_solar(DATA / "example-wind-and-solar.json",
                                              example_fleet.fleet(EDITION, [], PLACEMENT, year))
    return ({key: mw / 1000 for key, mw in found.country.items()}, {key: mw / 1000 for key, mw in found.zone.items()})


CAPACITY_GW, _ = fleet_gw(None)
OPERATING_GW, ZONE_GW = fleet_gw(YEAR)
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
        if abs(generation - demand - export[code]) > BALANCE_GW:
            yield f"{code} generates {generation} GW for {demand} GW of demand, its net flow {export[code]:+.2f} GW"


def flows_run_from_the_cheaper_zone():
    for border in BOARD["borders"]:
        flow, spread = value(border["flow"]), value(border["spread"])
        if (flow > 0.005 and spread < -0.01) or (flow < -0.005 and spread > 0.01):
            yield f"{border['id']} carries {flow:+.2f} GW against a spread of {spread:+.2f} €/MWh"


def nuclear_within_the_fleet_of_its_date():
    for place, gw in NUCLEAR_ON_THE_DAY.items():
        fleet = (OPERATING_GW if place in {country["code"] for country in BOARD["countries"]} else ZONE_GW).get((place, "nuclear"), 0)
        if abs(fleet - gw) > 0.001:
            yield f"{place}'s nuclear operating on {BOARD['day']} is {fleet:.3f} GW in the edition, {gw:.3f} GW expected"
    for zone in BOARD["zones"]:
        mix = {fuel["fuel"]: fuel["value"] for fuel in zone["fuelMix"]}
        expected = NUCLEAR_ON_THE_DAY.get(zone["code"])
        if expected is not None and mix.get("nuclear", 0) > expected + 0.005:
            yield f"{zone['code']} runs {mix['nuclear']} GW of nuclear, {expected:.3f} GW operating on its day"


def renewable_share_from_mix():
    for zone in BOARD["zones"]:
        mix = {fuel["fuel"]: fuel["value"] for fuel in zone["fuelMix"]}
        generation = sum(mix.values())
        expected = 100 * sum(mix.get(fuel, 0) for fuel in RENEWABLE) / generation if generation else 0.0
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
            mix = {fuel["fuel"]: fuel["value"] for fuel in zone["fuelMix"]}
            of_demand = min(100.0, 100 * sum(mix.get(fuel, 0) for fuel in RENEWABLE) / value(zone["demand"]))
            for key, expected in (("demand", value(zone["demand"]) * 24), ("renewablesShare", of_demand)):
                if abs(stated[key] - expected) > max(0.15, expected * 0.002):
                    yield f"{country['code']} {key} {stated[key]}, its zone {expected:.1f}"


RULES = [
    ("a zone generates only fuels its countries have capacity of, within it", fuels_within_capacity),
    ("a zone generates only from plants operating on its day", fuels_from_plants_operating_on_the_day),
    ("a zone generates only from plants whose point lies in it", fuels_from_plants_in_the_zone),
    ("each zone's generation less demand is its net border flow", zones_balance_with_their_flows),
    ("power flows from the cheaper zone to the dearer", flows_run_from_the_cheaper_zone),
    ("nuclear within the fleet running on the day", nuclear_within_the_fleet_of_its_date),
    ("a zone's renewables share is its mix's share of its generation", renewable_share_from_mix),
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
