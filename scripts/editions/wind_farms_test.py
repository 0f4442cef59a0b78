# Which offshore entries are wind farms, which near entries are one farm, and which WRI row a farm stands for,
# on small made-up entries.
import unittest

from editions import wind_farms
from editions.reviewed_farms import ONE_FARM, TWO_FARMS
from editions.wind_farms import Farm


def farm(object_id, name, lon, lat, mw, status="Production", **fields):
    values = {"NAME": name, "COUNTRY": "United Kingdom", "STATUS": status, "POWER_MW": str(mw), "START_YEAR": "0",
              "N_TURBINES": "0", "UPDT_YEAR": "2026", "TYPE_INST": "", "NOTES": ""}
    values.update({key: str(value) for key, value in fields.items()})
    return Farm("pt", object_id, values, (lon, lat))


class Select(unittest.TestCase):
    def test_emec_test_sites_are_no_wind_farms(self):
        kept, left_out, _, _ = wind_farms.select([farm(1, "EMEC Scapa Flow", -2.95, 58.89, 0), farm(2, "Lincs", 0.48, 53.2, 270)], [])
        self.assertEqual([entry.name for entry in kept], ["Lincs"])
        self.assertEqual(left_out[0][1], f"no wind farm: {wind_farms.MARINE_TEST_SITE}")

    def test_reviewed_areas_of_one_farm_leave_it_to_the_entry_that_carries_most(self):
        phases = [
            farm(1, "Hornsea Project 2 - Phase 2", 1.55, 53.97, 1386, N_TURBINES=165),
            farm(2, "Hornsea Project 2 - Phase 1", 1.87, 53.96, 1386, N_TURBINES=165, START_YEAR=2022, TYPE_INST="Grounded"),
            farm(3, "Hornsea Project 2 - Phase 3", 1.56, 53.88, 1386, N_TURBINES=165),
            farm(4, "Walney 1", -3.5, 54.05, 184),
            farm(5, "Walney 2", -3.6, 54.08, 184),
        ]
        reviewed = [(ONE_FARM, ("pt:1", "pt:2", "pt:3"), "one farm"), (TWO_FARMS, ("pt:4", "pt:5"), "two farms")]
        kept, _, merged, kept_apart = wind_farms.select(phases, reviewed)
        self.assertEqual([entry.key for entry in kept], ["pt:2", "pt:4", "pt:5"])
        self.assertEqual([entry.key for entry in merged["pt:2"]], ["pt:1", "pt:3"])
        self.assertEqual([(a.key, b.key) for a, b, _ in kept_apart], [("pt:4", "pt:5")])
        self.assertIn("one farm", wind_farms.record(kept[0], merged["pt:2"])["details"]["sourceNotes"])

    def test_near_entries_in_production_must_be_reviewed_and_one_name_is_one_farm(self):
        with self.assertRaises(SystemExit) as failed:
            wind_farms.select([farm(1, "Lynn", 0.45, 53.13, 97.2), farm(2, "Inner Dowsing", 0.44, 53.19, 97.2)], [])
        self.assertIn("Inner Dowsing", str(failed.exception))
        kept, _, merged, _ = wind_farms.select(
            [farm(1, "N-9.4", 6.0, 54.0, 1000, "Planned"), farm(2, "N-9.4", 6.1, 54.05, 1000, "Planned", UPDT_YEAR=2024)], [])
        self.assertEqual([(entry.key, [other.key for other in merged[entry.key]]) for entry in kept], [("pt:1", ["pt:2"])])


class MatchWri(unittest.TestCase):
    def test_a_built_farm_stands_for_the_nearest_wri_row_of_like_capacity(self):
        def record(key, lon, lat, mw, status="Production"):
            return {"id": f"emodnet-wind:20260127:{key}", "country": "GB", "coordinates": [lon, lat],
                    "capacity": {"value": mw, "unit": "MW"}, "status": status}

        records = [record("pg:297", 1.44, 51.63, 630), record("pg:252", -3.71, 54.75, 84),
                   record("pg:253", -3.74, 54.74, 90), record("pg:560", 7.0, 54.0, 240, "Planned")]
        rows = [
            ("GBR0002511", "London Array", "GB", (1.445, 51.632), 630.0),
            ("GBR0002496", "Robin Rigg East", "GB", (-3.711, 54.75), 90.0),
            ("GBR0002497", "Robin Rigg West", "GB", (-3.741, 54.74), 90.0),
            ("WRI1025855", "Gode Wind 1 - Teil 1", "GB", (7.0, 54.01), 250.0),  # only a planned farm near
            ("X1", "Onshore", "IE", (1.44, 51.63), 630.0),  # another country
        ]
        found = wind_farms.match_wri(records, rows, apart={}, reviewed={})
        self.assertEqual({key: [row[0] for row in listed] for key, listed in found.items()}, {
            "emodnet-wind:20260127:pg:297": ["GBR0002511"],
            "emodnet-wind:20260127:pg:252": ["GBR0002496"],
            "emodnet-wind:20260127:pg:253": ["GBR0002497"],
        })
        apart = {"GBR0002511": ("pg:297", "two farms")}
        self.assertNotIn("emodnet-wind:20260127:pg:297", wind_farms.match_wri(records, rows, apart, reviewed={}))
        # A farm the WRI copy lists in two parts, far off: by review, the farm stands for both.
        rows += [("P1", "Bank - Area NE", "GB", (-3.9, 54.9), 40.0), ("P2", "Bank - Area SW", "GB", (-3.95, 54.95), 44.0)]
        found = wind_farms.match_wri(records, rows, apart={}, reviewed={("P1", "P2"): ("pg:252", "two areas of one farm")})
        self.assertEqual([row[0] for row in found["emodnet-wind:20260127:pg:252"]], ["P1", "P2"])


class AreaText(unittest.TestCase):
    def test_three_figures_without_an_exponent(self):
        for area, text in ((3741.2, "3,740"), (12345.0, "12,300"), (999.6, "1,000"), (129.4, "129"), (99.96, "100"),
                           (52.0, "52"), (0.007834, "0.00783")):
            self.assertEqual(wind_farms.area_text(area), text)


if __name__ == "__main__":
    unittest.main()
