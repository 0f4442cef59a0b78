# The closure rules on small made-up records and matched units.
import unittest

from editions import closures, powerplantmatching
from editions.closures import CLOSED, DISMANTLED, RUNNING, SHUT_DOWN


def record(id, technology, capacity, point=(0.0, 50.0), status="Current operation unverified"):
    return {"id": id, "name": id, "kind": "hydro" if technology == "Hydro" else "generation", "technology": technology,
            "coordinates": list(point), "capacity": {"value": capacity, "unit": "MW"}, "status": status}


def unit(id, record_id, fuel, capacity, start, end, point=(0.0, 50.0)):
    # The compilation names a WRI id as the copy writes it, a JRC id with a "JRC-" prefix.
    source, named = record_id.split(":")
    ids = f"{{'JRC': {{'JRC-{named}'}}}}" if source == "jrc-hydro" else f"{{'GPD': {{'{named}'}}}}"
    return powerplantmatching.Unit({"id": id, "Name": id, "Fueltype": fuel, "Country": "Germany", "Capacity": str(capacity),
                                    "DateIn": str(start), "DateOut": "" if end is None else f"{end}.0", "lon": str(point[0]),
                                    "lat": str(point[1]), "projectID": ids})


class Closures(unittest.TestCase):
    def test_which_records_close(self):
        cases = [
            # record, its matched units, reviewed entries; the status it ends with
            ("a closed coal plant", record("wri-gppd:C1", "Coal", 520), [unit("1", "wri-gppd:C1", "Hard Coal", 521, 1981, 2023)], {},
             "Closed in 2023 (powerplantmatching v0.6.0)"),
            ("a running reactor with a planned closure year", record("wri-gppd:N1", "Nuclear", 3660),
             [unit("2", "wri-gppd:N1", "Nuclear", 3660, 1980, 2021)],
             {"wri-gppd:N1": (RUNNING, None, "runs: its regulator let it operate ten more years")}, None),
            ("a reactor no one reviewed", record("wri-gppd:N2", "Nuclear", 390), [unit("3", "wri-gppd:N2", "Nuclear", 378, 1972, 2019)], {}, None),
            ("a reviewed reactor closure", record("wri-gppd:N3", "Nuclear", 1468), [unit("4", "wri-gppd:N3", "Nuclear", 1402, 1979, 2019)],
             {"wri-gppd:N3": (CLOSED, 2019, "shut down on 31 December 2019")}, "Closed in 2019 (powerplantmatching v0.6.0)"),
            ("a reviewed closure in another year", record("wri-gppd:O1", "Oil", 1370), [unit("5", "wri-gppd:O1", "Oil", 2950, 1970, 1996)],
             {"wri-gppd:O1": (CLOSED, 2018, "its last unit stopped on 31 March 2018")}, "Closed in 2018 (reviewed)"),
            ("a plant over 1 GW no one reviewed", record("wri-gppd:C2", "Coal", 2008), [unit("6", "wri-gppd:C2", "Hard Coal", 2184, 1969, 2019)], {}, None),
            ("another fuel: the gas plant beside a closed coal plant", record("wri-gppd:G1", "Gas", 451),
             [unit("7", "wri-gppd:G1", "Hard Coal", 451, 1968, 2009)], {}, None),
            ("a closure before the WRI copy listed the plant", record("wri-gppd:C3", "Coal", 105),
             [unit("8", "wri-gppd:C3", "Lignite", 99, 1954, 1998)], {}, None),
            ("a wind farm closed three years after its start", record("wri-gppd:W1", "Wind", 165.6),
             [unit("9", "wri-gppd:W1", "Wind", 331.6, 2010, 2013)], {}, None),
            ("a unit far from the record", record("wri-gppd:W2", "Wind", 16.8, (5.5, 52.4)),
             [unit("10", "wri-gppd:W2", "Wind", 17, 1997, 2022, (4.1, 51.6))], {}, None),
            ("one unit closed, another still open", record("wri-gppd:C4", "Coal", 640),
             [unit("11", "wri-gppd:C4", "Lignite", 710, 1966, 2020), unit("12", "wri-gppd:C4", "Lignite", 660, 2017, None)], {}, None),
            ("a closure before the JRC database of 2024 listed the plant", record("jrc-hydro:H291", "Hydro", 165),
             [unit("14", "jrc-hydro:H291", "Hydro", 162, 1930, 1994)], {}, None),
                        ("a closure year after the release", record("wri-gppd:C5", "Coal", 400), [unit("13", "wri-gppd:C5", "Hard Coal", 400, 1980, 2030)], {}, None),
        ]
        for name, shipped, units, reviewed, status in cases:
            with self.subTest(name):
                findings, stale = closures.apply([shipped], units, reviewed)
                self.assertEqual(stale, [])
                self.assertEqual(shipped["status"], status or "Current operation unverified")
                self.assertEqual(closures.closure_year(shipped), int(status[10:14]) if status else None)
                if findings:
                    self.assertTrue(findings[0].why)
                    self.assertTrue(closures.finding_note(findings[0]))

    def test_a_reviewed_entry_may_name_the_unit_the_compilation_left_unmatched(self):
        shipped = record("wri-gppd:N4", "Nuclear", 1360)
        other = unit("180", "wri-gppd:ELSE", "Nuclear", 1360, 1984, 2021)
        findings, stale = closures.apply([shipped], [other], {"wri-gppd:N4": (CLOSED, 2021, "shut down on 31 December 2021", "180")})
        self.assertEqual((shipped["status"], stale), ("Closed in 2021 (powerplantmatching v0.6.0)", []))
        self.assertIn('unit 180', closures.finding_note(findings[0]))

    def test_a_unit_matched_by_place_alone_closes_a_record_only_by_review(self):
        def shipped():
            plant = record("wri-gppd:P1", "Coal", 757, (8.14, 53.56))
            plant["name"] = "Wilhelmshaven power station"
            return plant

        unnamed = powerplantmatching.Unit({"id": "809", "Name": "Wilhelmshaven", "Fueltype": "Hard Coal", "Country": "Germany",
                                           "Capacity": "726.5", "DateIn": "1976", "DateOut": "2021.0", "lon": "8.141",
                                           "lat": "53.561", "projectID": "{'GEM': {'G1'}}"})
        alone = shipped()
        findings, _ = closures.apply([alone], [unnamed], {})
        self.assertEqual(alone["status"], "Current operation unverified")
        self.assertIn("matched by place", findings[0].why)
        reviewed = shipped()
        closures.apply([reviewed], [unnamed], {"wri-gppd:P1": (CLOSED, 2021, "closed by 8 December 2021")})
        self.assertEqual(reviewed["status"], "Closed in 2021 (powerplantmatching v0.6.0)")
        # Another fuel, or a capacity far from the unit's, is no match at all.
        gas = shipped()
        gas["technology"] = "Gas"
        self.assertEqual(closures.apply([gas], [unnamed], {})[0], [])

    def test_a_reviewed_entry_no_record_reaches_is_stale(self):
        _, stale = closures.apply([record("wri-gppd:C1", "Coal", 520)], [], {"wri-gppd:X": (CLOSED, 2020, "gone")})
        self.assertEqual(stale, ["wri-gppd:X"])

    def test_a_reviewed_entry_stands_on_its_own_evidence(self):
        # The compilation gives no closure year, or none at all: the entry's verdict and year are the record's.
        cases = [
            ("a closure the compilation does not give", CLOSED, 2022, "Closed in 2022 (reviewed)", 2022),
            ("a plant shut down but not closed for good", SHUT_DOWN, 2022, "Shut down since 2022 (reviewed)", None),
            ("a farm a later source lists dismantled", DISMANTLED, 2024, "Dismantled by 2024 (reviewed)", None),
            ("a plant found running", RUNNING, None, "Current operation unverified", None),
        ]
        for name, verdict, year, status, closed in cases:
            with self.subTest(name):
                shipped = record("wri-gppd:R1", "Nuclear", 955)
                findings, stale = closures.apply([shipped], [], {"wri-gppd:R1": (verdict, year, "its operator says so")})
                self.assertEqual((shipped["status"], stale, closures.closure_year(shipped)), (status, [], closed))
                self.assertEqual(closures.operating_on(shipped, 2026), verdict == RUNNING)
                self.assertIn("its operator says so", closures.finding_note(findings[0]))

    def test_a_group_closed_in_part_runs_the_rest(self):
        group = record("wri-gppd:D1", "Nuclear", 2910)
        parts = {"wri-gppd:D1": (((2022, 1006, "Doel 3"), (2025, 433, "Doel 1")), "evidence")}
        self.assertEqual(closures.capacity_on(group, 2026, parts), 2910, "only a record that says so runs less")
        group["details"] = {"closedInPart": "Doel 3 (1,006 MW) in 2022, Doel 1 (433 MW) in 2025"}
        self.assertEqual([closures.capacity_on(group, year, parts) for year in (2021, 2022, 2026)], [2910, 1904, 1471])
        group["status"] = closures.status(2026)
        self.assertEqual(closures.capacity_on(group, 2026, parts), 0)

    def test_operating_on_a_year(self):
        closed = record("wri-gppd:C1", "Coal", 520, status=closures.status(2023))
        self.assertFalse(closures.operating_on(closed, 2026))
        self.assertFalse(closures.operating_on(closed, 2023))
        self.assertTrue(closures.operating_on(closed, 2022))
        self.assertTrue(closures.operating_on(record("wri-gppd:C2", "Coal", 520), 2026))


if __name__ == "__main__":
    unittest.main()
