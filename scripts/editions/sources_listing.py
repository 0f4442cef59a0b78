# Writes the edition scripts' part of energy/catalogue/data/SOURCES.md: what each edition holds, what was
# merged, mended or left out and why. Each script replaces only its own section, between its two markers.
import collections

from editions import powerplantmatching
from editions.plant_merge import RULES
from editions.reviewed_farms import APART_FROM_WRI, REVIEWED_FARMS

# The year the WRI copy stands for, and the fuels whose coverage its edition's notes give against the compilation.
COPY_YEAR = 2019
COVERED = (("Wind", "Wind"), ("Solar", "Solar"))
# The countries named beside Europe's total: the largest fleets in the compilation.
COVERAGE_COUNTRIES = 6


def replace_section(path, name, text):
    begin, end = f"<!-- {name}: begin (written by scripts/{name}) -->", f"<!-- {name}: end -->"
    page = path.read_text(encoding="utf-8") if path.exists() else ""
    block = f"{begin}\n{text.rstrip()}\n{end}"
    if begin in page and end in page:
        page = page[: page.index(begin)] + block + page[page.index(end) + len(end):]
    else:
        page = page.rstrip() + ("\n\n" if page.strip() else "") + block + "\n"
    path.write_text(page, encoding="utf-8")


def capacity_text(record):
    capacity = record.get("capacity")
    return f"{capacity['value']:g} {capacity['unit']}" if capacity else "no capacity"


def cell(text):
    return str(text).replace("|", "\\|")


def record_table(entries):
    lines = ["| Record | Name | Filed under | Capacity | Why |", "|---|---|---|---|---|"]
    for record, reason in sorted(entries, key=lambda entry: entry[0]["id"]):
        lines.append(f"| `{record['id']}` | {cell(record['name'])} | {record['country']} | {capacity_text(record)} | {cell(reason)} |")
    return lines


def count_by_source(records):
    return collections.Counter(record["source"] for record in records)


def coverage(kept, units):
    """{fuel: [(country or None for all, WRI MW shipped, compilation MW running in the copy's year)]}."""
    found = {}
    for fuel, compiled in COVERED:
        shipped = collections.Counter()
        for record in kept:
            if record["source"].startswith("WRI") and record["technology"] == fuel and record.get("capacity"):
                shipped[record["country"]] += record["capacity"]["value"]
        fleet = collections.Counter()
        for unit in units:
            if unit.fuel == compiled and unit.country and powerplantmatching.operating_in(unit, COPY_YEAR):
                fleet[unit.country] += unit.capacity
        largest = sorted(fleet, key=lambda code: (-fleet[code], code))[:COVERAGE_COUNTRIES]
        found[fuel] = [(None, sum(shipped.values()), sum(fleet.values()))]
        found[fuel] += [(code, shipped[code], fleet[code]) for code in largest]
    return found


def coverage_table(found):
    lines = ["| Fuel | Where | WRI copy, shipped | powerplantmatching, running in 2019 | Share |", "|---|---|---:|---:|---:|"]
    for fuel, rows in found.items():
        for code, shipped, fleet in rows:
            lines.append(f"| {fuel} | {code or 'all countries'} | {shipped:,.0f} MW | {fleet:,.0f} MW | {shipped / fleet:.2f}x |")
    return lines


def write_main(path, kept, merged, by_id, mended, left_out, confirmed, renamed, refuelled, covered, closed_lines=(),
               reviewed_merges=None):
    read = count_by_source(by_id.values())
    shipped = count_by_source(kept)
    lines = ["### Records", "", "| Source | Rows read | Merged into another record | Left out | Records shipped |", "|---|---:|---:|---:|---:|"]
    merged_by_source = count_by_source(by_id[gone] for gone, _, _ in merged)
    left_by_source = count_by_source(record for record, _ in left_out)
    for source in sorted(read):
        lines.append(f"| {source} | {read[source]:,} | {merged_by_source[source]:,} | {left_by_source[source]:,} | {shipped[source]:,} |")
    lines.append(f"| all | {sum(read.values()):,} | {len(merged):,} | {len(left_out):,} | {len(kept):,} |")
    lines += ["", "### One record per plant", "",
              "A row that describes a plant another record already stands for is left to that record, whose "
              "`sourceNotes` detail names the row. Rows merged, by the rule that found them (tried in this order):", ""]
    rules = collections.Counter(rule for _, _, rule in merged)
    capacity = collections.Counter()
    for gone, _, rule in merged:
        capacity[rule] += (by_id[gone].get("capacity") or {}).get("value", 0) if by_id[gone]["kind"] in ("hydro", "generation") else 0
    for rule in RULES:
        count = rules[rule]
        if not count:
            continue
        mw = f", {capacity[rule]:,.0f} MW" if capacity[rule] else ""
        lines.append(f"- {rule}: {count:,} rows{mw}")
    reviewed_merges = reviewed_merges or {}
    lines += ["", "Every row merged, with the record it is left to (a person's review is "
              "`scripts/editions/reviewed_twins.py`, which also keeps apart the pairs the rules would join wrongly):", "",
              "| Row left | Name | Capacity | Left to | Name kept | Capacity kept | Rule |", "|---|---|---|---|---|---|---|"]
    for gone, left_to, rule in sorted(merged):
        lines.append(f"| `{gone}` | {cell(by_id[gone]['name'])} | {capacity_text(by_id[gone])} | `{left_to}` | "
                     f"{cell(by_id[left_to]['name'])} | {capacity_text(by_id[left_to])} | "
                     f"{cell(rule + (': ' + reviewed_merges[gone] if gone in reviewed_merges else ''))} |")
    lines += ["", "### Gas storage: working gas", "",
              "A storage record carries a capacity only where SciGRID_gas took its working gas volume from a source "
              "(figures rounded to 3 decimals, as all of this edition's SciGRID figures). A country's working gas "
              "capacity summed from these records counts only the sites with a volume, and is a lower bound where "
              "some have none:", "",
              "| Country | Sites | With a measured volume | Working gas of those (million m³) |", "|---|---:|---:|---:|"]
    sites = collections.defaultdict(lambda: [0, 0, 0.0])
    for record in kept:
        if record["kind"] == "storage":
            site = sites[record["country"]]
            site[0] += 1
            if record.get("capacity"):
                site[1] += 1
                site[2] += record["capacity"]["value"]
    for code, (count, measured, volume) in sorted(sites.items()):
        bound = " (a lower bound)" if measured < count else ""
        lines.append(f"| {code} | {count} | {measured} | {f'{volume:,.0f}{bound}' if measured else 'unknown'} |")
    lines += ["", "### Where the WRI copy is thin", "",
              "The 2019 copy lists large plants: against powerplantmatching v0.6.0's units running in 2019 (a unit "
              "without a start or closure year counted as running), it holds a small share of Europe's wind and solar "
              "capacity, and national totals of these fuels from this edition are far from complete.", ""]
    lines += coverage_table(covered)
    lines += ["", f"### Fuels mended after review ({len(refuelled)})", ""] + record_table(refuelled)
    spelled = [entry for entry in renamed if "\ufffd" not in entry[0]["name"]]
    lines += ["", "### Names the sources garbled", "",
              f"{len(renamed)} names of the WRI copy are garbled as it holds them: {len(spelled)} are mended (UTF-8 read "
              "as Windows-1252 decodes back; a German letter lost as U+FFFD is the umlaut of the plain letter "
              "powerplantmatching v0.6.0 writes for the same plant, a unit of the same fuel within 2 km; a question "
              "mark standing for a word the copy did not know is dropped), and "
              f"{len(renamed) - len(spelled)} keep the lost letter, shown as \ufffd, with a note saying so.", ""]
    lines += record_table(renamed)
    lines += ["", "### Points checked against the country outlines", "",
              f"Mended ({len(mended)}): the record carries the mend in its `sourceNotes` detail.", ""]
    lines += record_table(mended)
    lines += ["", f"Kept after review ({len(confirmed)}): the point lies in another country's outline or at sea off its own, and the record "
              "stands as the source files it.", ""]
    lines += record_table(confirmed)
    overseas = [entry for entry in left_out if "European territory" in entry[1]]
    lines += ["", f"Left out ({len(left_out)}, of which {len(overseas)} outside the European territory the atlas "
              f"draws, {sum((record.get('capacity') or {}).get('value', 0) for record, _ in overseas):,.0f} MW):", ""]
    lines += record_table(left_out)
    if closed_lines:
        lines += [""] + list(closed_lines)
    replace_section(path, "make-main-edition", "\n".join(lines))


def farm_table(entries):
    lines = ["| Entry | Name | Country | Capacity | Why |", "|---|---|---|---|---|"]
    for farm, reason in sorted(entries, key=lambda entry: (entry[0].layer, entry[0].object_id)):
        capacity = farm.number("POWER_MW")
        lines.append(f"| {farm.key} | {cell(farm.name) or '(none)'} | {farm.fields['COUNTRY']} | "
                     f"{f'{capacity:g} MW' if capacity is not None else 'unknown'} | {cell(reason)} |")
    return lines


def write_offshore(path, farms, records, merged, mended, left_out, kept_apart, on_main):
    read = collections.Counter(farm.layer for farm in farms)
    shipped = collections.Counter(record["id"].split(":")[2] for record in records)
    gone = [(other, keep) for keep, others in merged.items() for other in others]
    lines = ["### Records", "", "| Layer | Entries read | Left out | Merged into another record | Records shipped |",
             "|---|---:|---:|---:|---:|"]
    for layer in ("pt", "pg"):
        out = sum(1 for farm, _ in left_out if farm.layer == layer)
        joined = sum(1 for other, _ in gone if other.layer == layer)
        lines.append(f"| {layer} | {read[layer]:,} | {out:,} | {joined:,} | {shipped[layer]:,} |")
    lines.append(f"| all | {len(farms):,} | {len(left_out):,} | {len(gone):,} | {len(records):,} |")
    reasons = collections.Counter(reason.split(" (")[0] if "territory" in reason else reason for _, reason in left_out)
    lines += ["", "Left out, by reason:", ""] + [f"- {reason}: {count}" for reason, count in sorted(reasons.items())]
    lines += ["", f"### One farm, two entries ({len(gone)})", "",
              "The entry kept stands for both and names the other in its `sourceNotes` detail.", "",
              "| Entry left | Name | Kept as | Name kept |", "|---|---|---|---|"]
    by_key = {farm.key: farm for farm in farms}
    for other, keep in sorted(gone, key=lambda pair: pair[0].key):
        lines.append(f"| {other.key} | {cell(other.name)} | {keep} | {cell(by_key[keep].name)} |")
    lines += ["", f"### Entries a person reviewed ({len(REVIEWED_FARMS)})", "",
              "`scripts/editions/reviewed_farms.py`: entries that are one farm, entries that are part of another (the "
              "last entry named stands for the others) and near entries that are two farms, each with its evidence.", "",
              "| Verdict | Entries | Why |", "|---|---|---|"]
    lines += [f"| {verdict} | {', '.join(keys)} | {cell(why)} |" for verdict, keys, why in REVIEWED_FARMS]
    lines += ["", "### Near each other with one capacity, kept apart", "",
              "Entries in one country within 10 km with capacities within 2 % that stay two records. Such a pair in "
              "production stays apart only after review (`scripts/editions/reviewed_farms.py`); one with one name "
              "is one farm.", "", "| Entry | Name | Entry | Name | Why |", "|---|---|---|---|---|"]
    shipped_keys = {record["id"].split(":", 2)[2] for record in records}
    kept_apart = [(a, b, why) for a, b, why in kept_apart if a.key in shipped_keys and b.key in shipped_keys]
    for a, b, why in kept_apart:
        lines.append(f"| {a.key} | {cell(a.name)} | {b.key} | {cell(b.name)} | {cell(why)} |")
    by_id = {record["id"]: record for record in records}
    rows = [(record_id, row) for record_id, listed in on_main.items() for row in listed]
    lines += ["", f"### Farms the main edition's WRI copy also lists ({len(on_main)} farms, {len(rows)} WRI rows, "
              f"{sum(row[2] for _, row in rows):,.0f} MW)", "",
              "A WRI wind row in the same country within 5 km of a farm with capacity within 10 % is that farm. The "
              "farm's record, which carries its phase and more, names the row in its `standsFor` detail; with this "
              "edition switched on the WRI record is not shown, so that each farm shows once (with it off, the WRI "
              "record stands). Pairs kept apart after review: "
              + "; ".join(f"wri-gppd:{row} and {key}, {why}" for row, (key, why) in sorted(APART_FROM_WRI.items())) + ". "
              "Rows a person found to be a farm the rule misses (further off, or a part of its capacity) are joined "
              "to it by review (`WRI_OF_FARM` in `scripts/editions/reviewed_farms.py`); the farm's `standsFor` then "
              "names each of its rows, joined by \", \".",
              "", "| Entry | Name | WRI record | WRI name | km | Review |", "|---|---|---|---|---:|---|"]
    for record_id, (row_id, name, mw, km, why) in sorted(rows, key=lambda item: (item[0], item[1][0])):
        lines.append(f"| {record_id.split(':', 2)[2]} | {cell(by_id[record_id]['name'])} | `wri-gppd:{row_id}` | {cell(name)} | "
                     f"{km:.1f} | {cell(why or '')} |")
    if mended:
        lines += ["", f"### Mended ({len(mended)})", ""] + record_table(mended)
    lines += ["", f"### Left out ({len(left_out)})", ""] + farm_table(left_out)
    replace_section(path, "make-offshore-wind-edition", "\n".join(lines))
