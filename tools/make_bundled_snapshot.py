#!/usr/bin/env python3
"""Writes energy/catalogue/data/bundled-snapshot.json: Ampora's offline example capture.

The figures are made up for the example, from a fixed seed, so the file is the same on every run.
They show the shape of a complete capture before the first real one; they are no measurement. So that
they read sensibly, they agree with what the program ships and with each other:
- each country's demand is drawn around its size (SIZE_TWH, a rough yearly electricity demand); where a
  zone's plants and borders cannot meet its part, the zone's demand is the most they can meet, no lower than
  its size without the winter uplift;
- a zone generates only from the main inventory edition's plants operating on the day (a plant its status
  says closed by then is left out), each plant in the bidding zone its point lies in (the entsoe-py outlines
  in the shared data folder; a country whose zones have no outline splits its plants by their share of its
  demand), each fuel within that capacity over the day;
- each zone balances: its generation less its demand is its net flow over the board's borders (each flow
  within a tenth of the smaller side's demand), the flows found from the zones' surpluses and deficits and a
  zone's generation then matched to what they carry, within its capacity;
- gas storage figures only where the edition has storage sites with a working gas volume, within it; LNG
  figures only where it has a terminal, within its send-out capacity where that is known;
- one price per bidding zone, a country's price its zones' demand-weighted mean, each border's spread the
  difference of its two zones' prices (to minus from);
- a figure the capture states twice (a country's storage fill on the board and in its metrics, its demand,
  gas-fired generation and renewables share in its zones and its metrics) is the same figure.
Every source is marked as sample data.
"""
import json
import math
import os
import random
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The public copies the example's wind and solar fleet comes from (powerplantmatching's units).
DATA = Path(os.environ.get("AMPORA_SHARED_DATA", ROOT.parent / "shared" / "data"))
sys.path.insert(0, str(ROOT / "scripts"))
from editions import bidding_zones, example_fleet, powerplantmatching  # noqa: E402

# The wind and solar fleet the example ran, kept beside it so that its checks need no copy of the compilation.
WIND_AND_SOLAR = ROOT / "energy/catalogue/data/example-wind-and-solar.json"
REGISTRY = json.loads((ROOT / "energy/sources/data/board_registry.json").read_text(encoding="utf-8"))

random.seed(20261202)
ATTRIBUTION = "Ampora's offline example: modelled figures, not measured data; " + example_fleet.CREDIT
BASE = "https://example.ampora.invalid"

REGIONS = {
    "Baltics": [("EE", "Estonia"), ("LV", "Latvia"), ("LT", "Lithuania")],
    "Central-East": [("PL", "Poland"), ("CZ", "Czechia"), ("SK", "Slovakia"), ("HU", "Hungary")],
    "Central-West": [("DE", "Germany"), ("FR", "France"), ("NL", "Netherlands"), ("BE", "Belgium"), ("AT", "Austria"), ("CH", "Switzerland")],
    "Iberia": [("ES", "Spain"), ("PT", "Portugal")],
    "Italy": [("IT", "Italy")],
    "Nordics": [("DK", "Denmark"), ("SE", "Sweden"), ("FI", "Finland"), ("NO", "Norway")],
    "Other Europe": [("LU", "Luxembourg"), ("MT", "Malta"), ("CY", "Cyprus")],
    "South-East": [("RO", "Romania"), ("BG", "Bulgaria"), ("GR", "Greece"), ("HR", "Croatia"), ("SI", "Slovenia"), ("RS", "Serbia")],
    "UK & Ireland": [("GB", "United Kingdom"), ("IE", "Ireland")],
    "Ukraine": [("UA", "Ukraine")],
}
# Rough yearly electricity demand in TWh: the scale of each country's example figures, nothing more.
SIZE_TWH = {
    "AT": 70, "BE": 85, "BG": 37, "CH": 60, "CZ": 68, "DE": 510, "DK": 36, "EE": 8.5, "ES": 245, "FI": 82,
    "FR": 450, "GR": 52, "HR": 18, "HU": 45, "IT": 305, "LT": 12.5, "LU": 6.5, "LV": 7.3, "NL": 115, "NO": 135,
    "PL": 170, "PT": 50, "RO": 55, "RS": 34, "SE": 135, "SI": 14, "SK": 28, "UA": 120, "AL": 8, "BA": 13,
    "BY": 38, "CY": 5, "GB": 290, "GE": 14, "IE": 32, "IS": 19, "LI": 0.4, "MD": 5, "ME": 3.3, "MK": 7, "MT": 3,
    "RU": 1100, "TR": 320, "XK": 6,
}
# Rough share of a country's demand in each of its bidding zones.
ZONE_SHARE = {
    "DE-LU": 1.0, "DK1": 0.6, "DK2": 0.4, "IT-NORTH": 0.46, "IT-CNORTH": 0.1, "IT-CSOUTH": 0.16, "IT-SOUTH": 0.12,
    "IT-Calabria": 0.03, "IT-Sardinia": 0.04, "IT-Sicily": 0.09, "NO1": 0.3, "NO2": 0.25, "NO3": 0.18, "NO4": 0.12,
    "NO5": 0.15, "SE1": 0.07, "SE2": 0.12, "SE3": 0.65, "SE4": 0.16, "UA-BEI": 0.05, "UA-IPS": 0.95,
}
ZONES = [zone["code"] for zone in REGISTRY["zones"]]
ZONE_COUNTRIES = {zone["code"]: zone["countries"] for zone in REGISTRY["zones"]}
# The board holds 74 of the registry's borders, in its order.
BORDERS = [(border["from"], border["to"]) for border in REGISTRY["borders"]][:74]
FUELS = example_fleet.FUELS
RENEWABLE = ("hydro", "wind", "solar")
# The most of its capacity each dispatchable fuel delivers over a winter day, and the share of wind and solar
# capacity a December day's weather gives, drawn per zone: the model's assumptions, not measurements.
DAY_FACTOR = {"nuclear": 0.9, "hydro": 0.6, "coal": 0.8, "oil": 0.3, "gas": 0.8, "other": 0.6}
WEATHER = {"wind": (0.2, 0.55), "solar": (0.03, 0.08)}
# The example's merit order: each fuel's marginal cost in €/MWh, from its cheapest plant to its dearest; a
# modelling assumption, not a price anyone quoted. The ranges follow on, so that a zone's cost only rises with
# what it runs. Demand no plant can meet is priced at scarcity.
COST = {"wind": (0.0, 1.0), "solar": (1.0, 2.0), "nuclear": (2.0, 15.0), "hydro": (15.0, 60.0), "other": (60.0, 80.0),
        "coal": (80.0, 100.0), "gas": (100.0, 140.0), "oil": (140.0, 240.0)}
MERIT = sorted(FUELS, key=lambda fuel: COST[fuel])
SCARCITY = 400.0
# Passes over the borders until the coupled prices settle.
ROUNDS = 300
SHORTAGE_PASSES = 30
# Energy of a cubic metre of natural gas (gross calorific value), to turn volumes into GWh.
GWH_PER_MILLION_M3 = 10.55
DAY = "2026-12-01"
WEEK = ["2026-11-25", "2026-11-26", "2026-11-27", "2026-11-28", "2026-11-29", "2026-11-30", "2026-12-01"]
NOTICE = "Example figures: this board is Ampora's offline example, modelled, not measured."


def inventory():
    """What the example runs: MW per fuel of the fleet operating on the day (the main edition's plants, wind and
    solar from powerplantmatching's units), per country and per bidding zone; working gas and withdrawal of the
    storage sites whose volume is known (million m³, million m³/day), and the LNG terminals' known send-out, per
    country."""
    records = json.loads((ROOT / "energy/catalogue/data/main-edition.json").read_text(encoding="utf-8"))
    placement = bidding_zones.placement_for(REGISTRY)
    on_day = example_fleet.fleet(records, powerplantmatching.read(DATA / "inventory"), placement, int(DAY[:4]), ZONE_SHARE)
    example_fleet.write_wind_and_solar(WIND_AND_SOLAR, on_day)
    capacity, by_zone, storage, lng = {}, {}, {}, {}
    for (code, fuel), mw in on_day.country.items():
        capacity.setdefault(code, dict.fromkeys(FUELS, 0.0))[fuel] += mw
    for (zone, fuel), mw in on_day.zone.items():
        by_zone.setdefault(zone, dict.fromkeys(FUELS, 0.0))[fuel] += mw
    for record in records:
        code = record["country"]
        if record["kind"] == "storage":
            site = storage.setdefault(code, {"workingGas": 0.0, "withdrawal": 0.0, "sites": 0, "measured": 0})
            site["sites"] += 1
            if record["capacity"]:
                site["measured"] += 1
                site["workingGas"] += record["capacity"]["value"]
                site["withdrawal"] += record["details"].get("withdrawalMillionM3PerDay", 0)
        elif record["kind"] == "lng":
            terminals = lng.setdefault(code, {"terminals": 0, "sendOut": 0.0})
            terminals["terminals"] += 1
            terminals["sendOut"] += record["details"].get("withdrawalMillionM3PerDay", 0)
    return capacity, by_zone, storage, lng


CAPACITY, ZONE_CAPACITY, STORAGE, LNG = inventory()


def figure(low, high, digits=1):
    return round(random.uniform(low, high), digits)


def cell(value, period, source):
    if value is None:
        return {"period": period, "source": source, "state": "missing", "value": None}
    return {"period": period, "source": source, "state": "observed", "value": value}


# Each country's day, drawn once: every place that states one of its figures reads it from here.
DAILY_DEMAND_GWH = {code: SIZE_TWH[code] * 1000 / 365 * random.uniform(1.0, 1.25) for code in SIZE_TWH}


def ceilings(capacity_mw):
    """The most each fuel delivers over the day (GW) from this capacity (MW by fuel): wind and solar as the day's
    weather gives, drawn, the others at their winter availability."""
    found = {}
    for fuel in FUELS:
        share = random.uniform(*WEATHER[fuel]) if fuel in WEATHER else DAY_FACTOR[fuel]
        found[fuel] = capacity_mw.get(fuel, 0) / 1000 * share
    return found


def price_at(ceiling, gw):
    """A zone's marginal cost (€/MWh) when its plants run `gw`: its fuels in merit order, each fuel's cost rising
    from its cheapest plant to its dearest; beyond all of them, scarcity."""
    left, low = gw, None
    for fuel in MERIT:
        if ceiling[fuel] <= 0:
            continue
        # Each fuel's cost runs on from where the zone's cheaper fuel left off: the curve has no step, so that
        # coupled zones settle at one price.
        low = COST[fuel][0] if low is None else low
        high = max(low, COST[fuel][1])
        if left <= ceiling[fuel]:
            return low + (high - low) * max(left, 0.0) / ceiling[fuel]
        left -= ceiling[fuel]
        low = high
    return SCARCITY


def dispatch(ceiling, gw):
    """A day's mean generation per fuel (GW) that adds up to `gw`: the fuels in merit order, each up to its
    ceiling."""
    mix, left = {}, gw
    for fuel in MERIT:
        mix[fuel] = max(0.0, min(ceiling[fuel], left))
        left -= mix[fuel]
    return {fuel: round(mix[fuel], 2) for fuel in FUELS}


def mix_for(country):
    """A country's day without a zone on the board: demand drawn around its size, met by its own fleet as far
    as it can, in merit order."""
    demand = round(DAILY_DEMAND_GWH[country] / 24, 2)
    ceiling = ceilings(CAPACITY.get(country, {}))
    generation = min(sum(ceiling.values()), demand)
    return demand, dispatch(ceiling, generation), round(price_at(ceiling, generation), 2)


def couple(demand, ceiling, borders, rounds=ROUNDS):
    """The day's market: each border's flow (GW, from -> to positive) moved until the zones' marginal costs
    meet or the border is at its limit (a tenth of the smaller side's demand), so that power flows from the
    cheaper zone to the dearer. Returns the flows and what each zone then runs (demand plus net export)."""
    limit = {border: 0.1 * min(demand[border[0]], demand[border[1]]) for border in borders}
    flow = dict.fromkeys(borders, 0.0)
    run = dict(demand)

    def gap(a, b, delta):
        return price_at(ceiling[a], run[a] + delta) - price_at(ceiling[b], run[b] - delta)

    for _ in range(rounds):
        for a, b in borders:
            low = max(-limit[(a, b)] - flow[(a, b)], -run[a])
            high = min(limit[(a, b)] - flow[(a, b)], run[b])
            if low >= high:
                continue
            if gap(a, b, low) >= 0:
                delta = low
            elif gap(a, b, high) <= 0:
                delta = high
            else:
                for _ in range(30):
                    middle = (low + high) / 2
                    low, high = (middle, high) if gap(a, b, middle) < 0 else (low, middle)
                delta = (low + high) / 2
            flow[(a, b)] += delta
            run[a] += delta
            run[b] -= delta
    return flow, run


def share_of_demand(mix, demand):
    return round(min(100.0, 100 * sum(mix[fuel] for fuel in RENEWABLE) / demand), 1)


def share_of_generation(mix):
    """Renewables over the zone's reported generation, as the board labels its figure."""
    generation = sum(mix.values())
    return round(100 * sum(mix[fuel] for fuel in RENEWABLE) / generation, 1) if generation else 0.0


def storage_figures(code):
    site = STORAGE.get(code)
    if not site or not site["measured"]:
        return None
    capacity_twh = site["workingGas"] * GWH_PER_MILLION_M3 / 1000
    fill = figure(60, 95)
    most = site["withdrawal"] * GWH_PER_MILLION_M3 if site["withdrawal"] else capacity_twh * 1000 * 0.01
    return {
        "fill": fill,
        "capacity": round(capacity_twh, 2),
        "stock": round(capacity_twh * fill / 100, 2),
        "injection": round(most * random.uniform(0, 0.05), 1),
        "withdrawal": round(most * random.uniform(0.3, 0.8), 1),
    }


def lng_figures(code):
    terminals = LNG.get(code)
    if not terminals:
        return None
    most = terminals["sendOut"] * GWH_PER_MILLION_M3 if terminals["sendOut"] else SIZE_TWH[code] * 0.4
    return {"fill": figure(20, 90), "sendOut": round(most * random.uniform(0.2, 0.8), 1),
            "inventory": round(terminals["terminals"] * random.uniform(80, 300), 1)}


STORAGE_FIGURES = {code: storage_figures(code) for code in sorted(SIZE_TWH)}
LNG_FIGURES = {code: lng_figures(code) for code in sorted(SIZE_TWH)}


NEIGHBOURS = {code: [b if a == code else a for a, b in BORDERS if code in (a, b)] for code in ZONES}


def demand_met(code, demand, room):
    """The zone's demand as drawn, or, where its plants at their most and every border importing at its limit
    cannot meet it, the most they can, down to the low end of the draw (its size with no winter uplift)."""

    def met(wanted):
        imports = sum(0.1 * min(wanted, demand[other]) for other in NEIGHBOURS[code])
        return room + imports >= wanted

    low = sum(SIZE_TWH[country] * 1000 / 365 * ZONE_SHARE.get(code, 1.0) for country in ZONE_COUNTRIES[code]) / 24
    if met(demand[code]):
        return demand[code]
    if not met(low):
        return round(low, 2)
    high = demand[code]
    for _ in range(40):
        middle = (low + high) / 2
        low, high = (middle, high) if met(middle) else (low, middle)
    return math.floor(low * 100) / 100


def board_zones():
    """Each zone's demand, mix and price, and the flows over the board's borders: the market coupled, every zone
    balanced (its generation less demand its net flow)."""
    demand = {code: sum(DAILY_DEMAND_GWH[country] * ZONE_SHARE.get(code, 1.0) for country in ZONE_COUNTRIES[code]) / 24 for code in ZONES}
    ceiling = {code: ceilings(ZONE_CAPACITY.get(code, {})) for code in ZONES}
    room = {code: sum(ceiling[code].values()) for code in ZONES}
    for code in ZONES:
        demand[code] = demand_met(code, demand, room[code])
    # Demand the coupled market leaves unmet is no demand of the day: cut, and the market coupled again (each
    # border's limit follows the demand), until every zone's plants run what it needs.
    for _ in range(SHORTAGE_PASSES):
        flows, run = couple(demand, ceiling, BORDERS)
        short = {code: run[code] - room[code] for code in ZONES if run[code] > room[code] + 0.001}
        if not short:
            break
        for code, unmet in short.items():
            demand[code] -= unmet
    else:
        flows, run = couple(demand, ceiling, BORDERS)
    flows = {border: round(value, 2) for border, value in flows.items()}
    export = dict.fromkeys(ZONES, 0.0)
    for (a, b), value in flows.items():
        export[a] += value
        export[b] -= value
    # The price is the coupled market's, before the flows are rounded for the board; a zone whose plants all run
    # pays at least what the zones it imports from are paid.
    price = {code: price_at(ceiling[code], min(run[code], room[code] - 1e-9)) for code in ZONES}
    for _ in ZONES:
        for code in ZONES:
            if run[code] >= room[code] - 0.005:
                price[code] = max([price[code]] + [price[other] for other in NEIGHBOURS[code]
                                                   if flows.get((other, code), 0) > 0 or flows.get((code, other), 0) < 0])
    zones = {}
    for code in ZONES:
        # What the plants cannot run is demand not met, left out of the day's demand.
        generation = max(0.0, min(room[code], demand[code] + export[code]))
        mix = dispatch(ceiling[code], generation)
        zones[code] = {"demand": round(generation - export[code], 2), "mix": mix, "generation": round(sum(mix.values()), 2),
                       "price": round(price[code], 2)}
    return zones, flows


ZONE_FIGURES, FLOWS = board_zones()


def country_day(code):
    """The country's day as its zones state it (or, for a country without a zone on the board, drawn alike):
    demand and gas-fired generation in GWh, renewables share of demand, price and generation."""
    zones = [zone for zone in ZONES if code in ZONE_COUNTRIES[zone]]
    if not zones:
        demand, mix, price = mix_for(code)
        return {"demand": demand * 24, "gas": mix["gas"] * 24, "share": share_of_demand(mix, demand),
                "price": price, "generation": sum(mix.values()) * 24}
    day = {"demand": 0.0, "gas": 0.0, "renewable": 0.0, "price": 0.0, "generation": 0.0}
    for zone in zones:
        figures = ZONE_FIGURES[zone]
        # The country's part of a zone it shares (DE-LU) is its part of the zone's demand.
        part = DAILY_DEMAND_GWH[code] / sum(DAILY_DEMAND_GWH[member] for member in ZONE_COUNTRIES[zone])
        weight = figures["demand"] * part
        day["demand"] += weight * 24
        day["gas"] += figures["mix"]["gas"] * part * 24
        day["renewable"] += sum(figures["mix"][fuel] for fuel in RENEWABLE) * part
        day["price"] += figures["price"] * weight
        day["generation"] += figures["generation"] * part * 24
    day["share"] = round(min(100.0, 100 * day["renewable"] * 24 / day["demand"]), 1)
    day["price"] = round(day["price"] * 24 / day["demand"], 2)
    return day


COUNTRY_DAYS = {code: country_day(code) for code in SIZE_TWH}


def board():
    zones = []
    for code in ZONES:
        figures = ZONE_FIGURES[code]
        zones.append({
            "code": code, "countries": ZONE_COUNTRIES[code], "demand": cell(figures["demand"], "2026-12-01", "electricity"),
            "fuelMix": [{"fuel": fuel, "value": figures["mix"][fuel]} for fuel in FUELS],
            "generation": cell(figures["generation"], "2026-12-01", "electricity"), "label": code,
            "price": cell(figures["price"], "2026-12-01", "prices"),
            "renewableShare": cell(share_of_generation(figures["mix"]), "2026-12-01", "electricity"),
        })
    countries = []
    for listed in REGISTRY["countries"]:
        code = listed["code"]
        gas = STORAGE_FIGURES[code] or {}
        lng = LNG_FIGURES[code] or {}
        countries.append({
            "code": code, "gasFill": cell(gas.get("fill"), "2026-11-30", "storage"),
            "gasStock": cell(gas.get("stock"), "2026-11-30", "storage"),
            "gasWithdrawal": cell(gas.get("withdrawal"), "2026-11-30", "storage"),
            "lngSendOut": cell(lng.get("sendOut"), "2026-11-30", "lng"), "name": listed["name"],
            "zones": [zone for zone in ZONES if code in ZONE_COUNTRIES[zone]],
        })
    borders = []
    for a, b in BORDERS:
        spread = round(ZONE_FIGURES[b]["price"] - ZONE_FIGURES[a]["price"], 2)
        borders.append({"flow": cell(FLOWS[(a, b)], "2026-12-01", "electricity"), "from": a,
                        "id": f"{a}>{b}", "spread": cell(spread, "2026-12-01", "prices"), "to": b})
    return {"borders": borders, "countries": countries, "day": "2026-12-01",
            "fetchedAt": "2026-12-02T17:00:18.182Z", "latestDay": "2026-12-01", "mode": "stored-zones",
            "warnings": [NOTICE], "zones": zones}


METRICS = {
    "storageFill": ("Gas storage fill", "%", "storage"),
    "storageVolume": ("Gas in storage", "TWh", "storage"),
    "storageCapacity": ("Working gas capacity", "TWh", "storage"),
    "injection": ("Gas injection", "GWh/d", "storage"),
    "withdrawal": ("Gas withdrawal", "GWh/d", "storage"),
    "demand": ("Electricity demand", "GWh", "electricity"),
    "gasGeneration": ("Gas-fired generation", "GWh", "electricity"),
    "renewablesShare": ("Renewables share of demand", "%", "electricity"),
    "price": ("Day-ahead electricity price", "€/MWh", "prices"),
    "weeklyGeneration": ("Seven-day reported electricity generation", "GWh", "generationWeek"),
    "lngFill": ("LNG tank fill", "%", "lng"),
    "lngSendOut": ("LNG send-out", "GWh/d", "lng"),
    "lngInventory": ("LNG inventory", "thousand m³", "lng"),
}


def metric(key, value):
    label, unit, source = METRICS[key]
    return {"key": key, "label": label, "value": value, "unit": unit, "source": source}


def country(code, name, region):
    day = COUNTRY_DAYS[code]
    last = round(day["generation"], 1)
    week = [{"date": date, "gwh": last if date == WEEK[-1] else round(last * random.uniform(0.9, 1.1), 1), "completeZones": 1,
             "expectedZones": 1, "coverage": "complete", "sourceUrl": f"{BASE}/generation/{code}/{date}"} for date in WEEK]
    total = round(sum(generated["gwh"] for generated in week), 1)
    gas = STORAGE_FIGURES[code] or {}
    lng = LNG_FIGURES[code] or {}
    # A country the inventory edition holds no generating plant of gets no generation in the example.
    generates = any(CAPACITY.get(code, {}).values())
    stated = {
        "storageFill": gas.get("fill"), "storageVolume": gas.get("stock"), "storageCapacity": gas.get("capacity"),
        "injection": gas.get("injection"), "withdrawal": gas.get("withdrawal"), "demand": round(day["demand"], 1),
        "gasGeneration": round(day["gas"], 1) if generates else None, "renewablesShare": day["share"] if generates else None,
        "price": day["price"], "weeklyGeneration": total if generates else None,
        "lngFill": lng.get("fill"), "lngSendOut": lng.get("sendOut"), "lngInventory": lng.get("inventory"),
    }
    metrics = [metric(key, stated[key]) for key in METRICS if stated[key] is not None]
    notes = ["Figures of Ampora's offline example: modelled, not measured."]
    if not generates:
        notes.append(f"The inventory holds no generating plant in {name}, so the example gives it no generation.")
    site = STORAGE.get(code)
    if gas and site["measured"] < site["sites"]:
        notes.append(f"Working gas capacity counts {site['measured']} of the {site['sites']} storage sites in {name}, "
                     "those with a measured volume: a lower bound.")
    shown = {"code": code, "name": name, "region": region, "loadCoverage": 1.0, "metrics": metrics, "notes": notes}
    if generates:
        shown["generationWeek"] = week
    return shown


def source(key, name, date):
    return {"key": key, "name": name, "date": date, "url": f"{BASE}/{key}", "sample": True,
            "attribution": ATTRIBUTION}


def main():
    snapshot = {
        "capturedAt": "2026-12-02T17:00:18.182Z",
        "marketBoard": board(),
        "countries": [country(code, name, region) for region, members in REGIONS.items() for code, name in members],
        "sources": [
            source("storage", "Gas storage", "2026-11-30"),
            source("lng", "LNG terminals", "2026-11-30"),
            source("electricity", "Electricity", "2026-12-01"),
            source("prices", "Day-ahead prices", "2026-12-02"),
            source("generationWeek", "Seven-day generation", "2026-12-01"),
        ],
    }
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "energy/catalogue/data/bundled-snapshot.json"
    out.write_text(json.dumps(snapshot, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
