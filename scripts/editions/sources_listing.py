# Writes the edition scripts' part of energy/catalogue/data/SOURCES.md: what each edition holds, what was
# merged, mended or left out and why. Each script replaces only its own section, between its two markers.
import collections

from editions.plant_merge import RULES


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


def write_main(path, kept, merged, by_id, mended, left_out, confirmed, closed_lines=()):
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
    lines += ["", "### Points checked against the country outlines", "",
              f"Mended ({len(mended)}): the record carries the mend in its `sourceNotes` detail.", ""]
    lines += record_table(mended)
    lines += ["", f"Kept after review ({len(confirmed)}): the point lies in another country's outline, and the record "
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


def write_offshore(path, farms, records, merged, mended, left_out):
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
    if mended:
        lines += ["", f"### Mended ({len(mended)})", ""] + record_table(mended)
    lines += ["", f"### Left out ({len(left_out)})", ""] + farm_table(left_out)
    replace_section(path, "make-offshore-wind-edition", "\n".join(lines))
