#!/usr/bin/env python3
"""Writes energy/catalogue/data/bundled-snapshot.json: Ampora's offline example capture.

The figures are made up for the example, from a fixed seed, so the file is the same on every run.
They show the shape of a complete capture before the first real one; they are no measurement. So that
they read sensibly, each country's figures are drawn around its size: power in GW, energy in GWh, scaled
from a rough yearly electricity demand (SIZE_TWH, orders of magnitude only), and the board's borders are
the board registry's neighbouring zones. Every source is marked as sample data.
"""
import json
import random
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
REGISTRY = json.loads((ROOT / "energy/sources/data/board_registry.json").read_text(encoding="utf-8"))

random.seed(20261202)
ATTRIBUTION = "Ampora's offline example: illustrative figures, not measured data"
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
FUELS = ["nuclear", "hydro", "coal", "oil", "gas", "other", "wind", "solar"]
WEEK = ["2026-11-25", "2026-11-26", "2026-11-27", "2026-11-28", "2026-11-29", "2026-11-30", "2026-12-01"]
NOTICE = "Example figures: this board is Ampora's offline example, illustrative and not measured."


def figure(low, high, digits=1):
    return round(random.uniform(low, high), digits)


def daily_demand_gwh(code):
    # A winter day: somewhat above the yearly mean.
    return SIZE_TWH[code] * 1000 / 365 * random.uniform(1.0, 1.25)


def zone_mean_gw(code):
    countries = ZONE_COUNTRIES[code]
    return sum(daily_demand_gwh(country) for country in countries) * ZONE_SHARE.get(code, 1.0) / 24


def cell(value, period, source):
    return {"period": period, "source": source, "state": "observed", "value": value}


def board():
    zones = []
    demand_gw = {}
    for code in ZONES:
        demand = zone_mean_gw(code)
        generation = demand * random.uniform(0.75, 1.25)
        weights = [random.uniform(0, 1) for _ in FUELS]
        mix = [{"fuel": fuel, "value": round(generation * weight / sum(weights), 2)} for fuel, weight in zip(FUELS, weights)]
        demand_gw[code] = demand
        zones.append({
            "code": code, "countries": ZONE_COUNTRIES[code], "demand": cell(round(demand, 2), "2026-12-01", "electricity"),
            "fuelMix": mix, "generation": cell(round(generation, 2), "2026-12-01", "electricity"), "label": code,
            "price": cell(figure(60, 180, 2), "2026-12-01", "prices"),
            "renewableShare": cell(figure(10, 80), "2026-12-01", "electricity"),
        })
    countries = []
    for listed in REGISTRY["countries"]:
        code = listed["code"]
        size = SIZE_TWH[code]
        fill = figure(60, 95)
        capacity = size * random.uniform(0.1, 0.5)
        countries.append({
            "code": code, "gasFill": cell(fill, "2026-11-30", "storage"),
            "gasStock": cell(round(capacity * fill / 100, 1), "2026-11-30", "storage"),
            "gasWithdrawal": cell(round(capacity * 1000 * random.uniform(0.002, 0.01), 1), "2026-11-30", "storage"),
            "lngSendOut": cell(round(size * random.uniform(0, 0.4), 1), "2026-11-30", "lng"), "name": listed["name"],
            "zones": [zone for zone in ZONES if code in ZONE_COUNTRIES[zone]],
        })
    borders = []
    for a, b in BORDERS:
        # A flow within a fraction of the smaller side's demand.
        limit = 0.3 * min(demand_gw[a], demand_gw[b])
        borders.append({"flow": cell(round(random.uniform(-limit, limit), 2), "2026-12-01", "electricity"), "from": a,
                        "id": f"{a}>{b}", "spread": cell(figure(-40, 40, 2), "2026-12-01", "prices"), "to": b})
    return {"borders": borders, "countries": countries, "day": "2026-12-01",
            "fetchedAt": "2026-12-02T17:00:18.182Z", "latestDay": "2026-12-01", "mode": "stored-zones",
            "warnings": [NOTICE], "zones": zones}


def metric(key, label, value, unit, source):
    return {"key": key, "label": label, "value": value, "unit": unit, "source": source}


def country(code, name, region):
    size = SIZE_TWH[code]
    demand = daily_demand_gwh(code)
    week = [{"date": day, "gwh": round(demand * random.uniform(0.85, 1.15), 1), "completeZones": 1, "expectedZones": 1,
             "coverage": "complete", "sourceUrl": f"{BASE}/generation/{code}/{day}"} for day in WEEK]
    total = round(sum(day["gwh"] for day in week), 1)
    fill = figure(60, 95)
    capacity = size * random.uniform(0.1, 0.5)
    metrics = [
        metric("storageFill", "Gas storage fill", fill, "%", "storage"),
        metric("storageVolume", "Gas in storage", round(capacity * fill / 100, 1), "TWh", "storage"),
        metric("storageCapacity", "Working gas capacity", round(capacity, 1), "TWh", "storage"),
        metric("injection", "Gas injection", round(capacity * 1000 * random.uniform(0, 0.001), 1), "GWh/d", "storage"),
        metric("withdrawal", "Gas withdrawal", round(capacity * 1000 * random.uniform(0.002, 0.01), 1), "GWh/d", "storage"),
        metric("demand", "Electricity demand", round(demand, 1), "GWh", "electricity"),
        metric("gasGeneration", "Gas-fired generation", round(demand * random.uniform(0, 0.35), 1), "GWh", "electricity"),
        metric("renewablesShare", "Renewables share of demand", figure(10, 80), "%", "electricity"),
        metric("price", "Day-ahead electricity price", figure(60, 180, 2), "€/MWh", "prices"),
        metric("weeklyGeneration", "Seven-day reported electricity generation", total, "GWh", "generationWeek"),
        metric("lngFill", "LNG tank fill", figure(20, 90), "%", "lng"),
        metric("lngSendOut", "LNG send-out", round(size * random.uniform(0, 0.4), 1), "GWh/d", "lng"),
        metric("lngInventory", "LNG inventory", round(size * random.uniform(0.2, 1.0), 1), "thousand m³", "lng"),
    ]
    return {"code": code, "name": name, "region": region, "loadCoverage": 1.0, "generationWeek": week,
            "metrics": metrics, "notes": ["Figures of Ampora's offline example."]}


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
