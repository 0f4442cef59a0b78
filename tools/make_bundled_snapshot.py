#!/usr/bin/env python3
"""Writes energy/catalogue/data/bundled-snapshot.json: Ampora's offline example capture.

The figures are made up for the example, from a fixed seed, so the file is the same on every run.
They show the shape of a complete capture before the first real one; they are no measurement.
"""
import json
import random
import sys
from pathlib import Path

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
BOARD_ONLY = [("AL", "Albania"), ("BA", "Bosnia and Herzegovina"), ("ME", "Montenegro"), ("MK", "North Macedonia"),
              ("MD", "Moldova"), ("XK", "Kosovo"), ("AD", "Andorra"), ("LI", "Liechtenstein"), ("TR", "Türkiye"),
              ("IS", "Iceland"), ("GE", "Georgia"), ("BY", "Belarus")]
ZONES = ["AT", "BE", "BG", "CH", "CZ", "DE-LU", "DK1", "DK2", "EE", "ES", "FI", "FR", "GR", "HR", "HU",
         "IT-NORTH", "IT-CNORTH", "IT-CSOUTH", "IT-SOUTH", "IT-Sardinia", "IT-Sicily", "LT", "LV", "NL",
         "NO1", "NO2", "NO3", "NO4", "NO5", "PL", "PT", "RO", "RS", "SE1", "SE2", "SE3", "SE4", "SI", "SK",
         "UA-IPS", "IE-SEM", "GB"]
FUELS = ["nuclear", "hydro", "coal", "oil", "gas", "other", "wind", "solar"]
WEEK = ["2026-11-25", "2026-11-26", "2026-11-27", "2026-11-28", "2026-11-29", "2026-11-30", "2026-12-01"]


def figure(low, high, digits=1):
    return round(random.uniform(low, high), digits)


def zone_country(zone):
    if zone == "DE-LU":
        return ["DE", "LU"]
    if zone == "IE-SEM":
        return ["IE"]
    return [zone.split("-")[0][:2]]


def cell(value, period, source):
    return {"period": period, "source": source, "state": "observed", "value": value}


def board():
    zones = []
    for code in ZONES:
        mix = [{"fuel": fuel, "value": figure(0, 400)} for fuel in FUELS]
        zones.append({
            "code": code, "countries": zone_country(code), "demand": cell(figure(20, 1500), "2026-12-01", "electricity"),
            "fuelMix": mix, "generation": cell(figure(20, 1500), "2026-12-01", "electricity"), "label": code,
            "price": cell(figure(40, 220, 2), "2026-12-01", "prices"),
            "renewableShare": cell(figure(5, 95), "2026-12-01", "electricity"),
        })
    countries = []
    listed = [c for region in REGIONS.values() for c in region] + BOARD_ONLY
    for code, name in listed:
        countries.append({
            "code": code, "gasFill": cell(figure(40, 95), "2026-11-30", "storage"),
            "gasStock": cell(figure(1, 250), "2026-11-30", "storage"),
            "gasWithdrawal": cell(figure(0, 900), "2026-11-30", "storage"),
            "lngSendOut": cell(figure(0, 400), "2026-11-30", "lng"), "name": name,
            "zones": [z for z in ZONES if code in zone_country(z)],
        })
    borders = []
    seen = set()
    while len(borders) < 74:
        a, b = random.sample(ZONES, 2)
        if (a, b) in seen or (b, a) in seen:
            continue
        seen.add((a, b))
        borders.append({"flow": cell(figure(-3000, 3000), "2026-12-01", "electricity"), "from": a,
                        "id": f"{a}>{b}", "spread": cell(figure(-60, 60, 2), "2026-12-01", "prices"), "to": b})
    warnings = [f"Example warning {n}: this board is Ampora's offline example." for n in range(1, 7)]
    value = {"borders": borders, "countries": countries, "day": "2026-12-01",
             "fetchedAt": "2026-12-02T17:00:18.182Z", "latestDay": "2026-12-01", "mode": "stored-zones",
             "warnings": warnings, "zones": zones}
    return value


def metric(key, label, value, unit, source):
    return {"key": key, "label": label, "value": value, "unit": unit, "source": source}


def country(code, name, region):
    week = [{"date": day, "gwh": figure(20, 1600), "completeZones": 1, "expectedZones": 1, "coverage": "complete",
             "sourceUrl": f"{BASE}/generation/{code}/{day}"} for day in WEEK]
    total = round(sum(day["gwh"] for day in week), 1)
    metrics = [
        metric("storageFill", "Gas storage fill", figure(40, 95), "%", "storage"),
        metric("storageVolume", "Gas in storage", figure(1, 250), "TWh", "storage"),
        metric("storageCapacity", "Working gas capacity", figure(5, 260), "TWh", "storage"),
        metric("injection", "Gas injection", figure(0, 300), "GWh/d", "storage"),
        metric("withdrawal", "Gas withdrawal", figure(0, 900), "GWh/d", "storage"),
        metric("demand", "Electricity demand", figure(20, 1500), "GWh", "electricity"),
        metric("gasGeneration", "Gas-fired generation", figure(0, 400), "GWh", "electricity"),
        metric("renewablesShare", "Renewables share of demand", figure(5, 95), "%", "electricity"),
        metric("price", "Day-ahead electricity price", figure(40, 220, 2), "€/MWh", "prices"),
        metric("weeklyGeneration", "Seven-day reported electricity generation", total, "GWh", "generationWeek"),
        metric("lngFill", "LNG tank fill", figure(10, 90), "%", "lng"),
        metric("lngSendOut", "LNG send-out", figure(0, 400), "GWh/d", "lng"),
        metric("lngInventory", "LNG inventory", figure(10, 900), "thousand m³", "lng"),
    ]
    return {"code": code, "name": name, "region": region, "loadCoverage": 1.0, "generationWeek": week,
            "metrics": metrics, "notes": ["Figures of Ampora's offline example."]}


def source(key, name, date):
    return {"key": key, "name": name, "date": date, "url": f"{BASE}/{key}", "sample": False,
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
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent.parent / "energy/catalogue/data/bundled-snapshot.json"
    out.write_text(json.dumps(snapshot, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
