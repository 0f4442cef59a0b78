# The shipped editions read as an analyst would: each record named in a review, in the state it should be in.
import json
import pathlib
import unittest

from editions import closures
from editions.reviewed_closures import REVIEWED_PART_CLOSURES

DATA = pathlib.Path(__file__).resolve().parent.parent.parent / "energy" / "catalogue" / "data"
MAIN = {record["id"]: record for record in json.loads((DATA / "main-edition.json").read_text(encoding="utf-8"))}
GONE, KEPT = "gone", "kept"

# One plant twice: the record left out, and the record that stands for it and names it.
TWINS = [
    ("Vamma, the WRI row beside JRC's", "wri-gppd:WRI1003622", "jrc-hydro:N488"),
    ("Aurland5 beside Aurland I", "wri-gppd:WRI1003017", "jrc-hydro:N10"),
    ("Holen beside Holen I-II", "wri-gppd:WRI1003222", "jrc-hydro:N158"),
    ("Evanger at 446 against 330 MW", "wri-gppd:WRI1003108", "jrc-hydro:N77"),
    ("Brokke", "wri-gppd:WRI1003062", "jrc-hydro:N45"),
    ("Nore 1 is Nore I, not Nore II", "wri-gppd:WRI1003396", "jrc-hydro:N310"),
    ("Kembs under CH", "jrc-hydro:H321", "jrc-hydro:H323"),
    ("Kembs a second time", "jrc-hydro:H299", "jrc-hydro:H323"),
    ("Vogelgrun", "jrc-hydro:H364", "jrc-hydro:H354"),
    ("Rönkhausen", "jrc-hydro:H3668", "jrc-hydro:H372"),
    ("Passau-Ingling under AT and DE", "jrc-hydro:H399", "jrc-hydro:H3282"),
    ("Krippau and Krippau-KW", "jrc-hydro:H1139", "jrc-hydro:H1131"),
    ("Villach and Villach-KW", "jrc-hydro:H1263", "jrc-hydro:H1246"),
    ("Vianden's WRI row", "wri-gppd:WRI1006007", "jrc-hydro:H5"),
    ("Rance, tidal in the WRI copy", "wri-gppd:WRI1002761", "jrc-hydro:H184"),
]
# Neighbours of one name that are two plants.
APART = [
    ("Nore II beside Nore 1", "jrc-hydro:N311"),
    ("Uvdal 1 beside Uvdal II only", "wri-gppd:WRI1003612"),
    ("Hieflau-Erzbach", "jrc-hydro:H705"),
    ("Hieflau-KW", "jrc-hydro:H759"),
    ("Jochenstein's Austrian share", "jrc-hydro:H247"),
    ("Jochenstein's German share", "jrc-hydro:H2491"),
    ("Iron Gate I's Serbian station", "jrc-hydro:H11"),
    ("Iron Gate I's Romanian station", "jrc-hydro:H8"),
    ("Altusried's second machine", "jrc-hydro:H2520"),
]
# Records in their expected state: (case, id, country, technology, the year it stopped or None, MW in service
# on the example's day).
STATES = [
    ("Vianden stands in Luxembourg", "jrc-hydro:H5", "LU", "Pumped-storage hydro", None, 1291),
    ("Drax runs on biomass", "wri-gppd:GBR0000174", "GB", "Biomass", None, 1980),
    ("Prunéřov II runs", "wri-gppd:WRI1019170", "CZ", "Coal", None, 750),
    ("Ledvice 6 runs", "wri-gppd:WRI1019166", "CZ", "Coal", None, 640),
    ("Hinkley Point B closed", "wri-gppd:GBR1000056", "GB", "Nuclear", 2022, 0),
    ("La Spezia's coal closed", "wri-gppd:WRI1002900", "IT", "Coal", 2021, 0),
    ("Uskmouth's coal closed", "wri-gppd:GBR2000811", "GB", "Coal", 2017, 0),
    ("Zaporizhzhia shut down", "wri-gppd:WRI1005114", "UA", "Nuclear", 2022, 0),
    ("Porto Tolle, an oil plant, closed", "wri-gppd:WRI1002927", "IT", "Oil", 2015, 0),
    ("Piombino, an oil plant, closed", "wri-gppd:WRI1002920", "IT", "Oil", 2015, 0),
    ("Rossano, an oil plant, closed", "wri-gppd:WRI1002939", "IT", "Oil", 2015, 0),
    ("Karlshamn burns oil", "wri-gppd:WRI1029976", "SE", "Oil", None, 1020),
    ("Tihange 1 closed", "wri-gppd:WRI1002275", "BE", "Nuclear", 2025, 0),
    ("Doel 4 alone of Doel 1-4 runs", "wri-gppd:WRI1002223", "BE", "Nuclear", None, 1038),
    ("Tihange 3 alone of Tihange 2-3 runs", "wri-gppd:WRI1002277", "BE", "Nuclear", None, 1045.8),
    ("Oskarshamn 3 alone runs", "wri-gppd:WRI1002168", "SE", "Nuclear", None, 1400),
]


OFFSHORE = {record["id"].split(":", 2)[2]: record
            for record in json.loads((DATA / "offshore-wind-edition.json").read_text(encoding="utf-8"))}
# Offshore entries that are part of another farm or no wind farm, and the entry (or None) that stands for them.
OFFSHORE_GONE = [
    ("Belwind I & II is Belwind 1 and its demonstrator", "pg:538", "pg:120"),
    ("Thorntonbank Part 1 lies in C-Power", "pg:188", "pg:540"),
    ("Thorntonbank Part 2 lies in C-Power", "pg:189", "pg:540"),
    ("Hornsea Project 1 (Njord) over Hornsea 1's areas", "pg:207", "pg:327"),
    ("Walney Phase 1 is Walney 1", "pt:408", "pg:284"),
    ("Inner Sound is a tidal array", "pg:147", None),
]
# Farms that stand for the main edition's WRI rows of the same farm.
STANDS_FOR = [
    ("Horns Rev A", "pg:45", "wri-gppd:WRI1002297"),
    ("Amrumbank West", "pg:169", "wri-gppd:WRI1025864"),
    ("Hywind Scotland", "pg:223", "wri-gppd:GBR0002479"),
    ("Gode Wind 1's first part", "pg:175", "wri-gppd:WRI1025855"),
    ("Race Bank's first phase", "pg:304", "wri-gppd:GBR0002515"),
    ("C-Power's two areas", "pg:540", "wri-gppd:WRI1002273, wri-gppd:WRI1002274"),
    ("Vindeby, dismantled", "pt:31", "wri-gppd:WRI1029996"),
]
# The main edition's WRI rows for farms dismantled since.
DISMANTLED = [("Vindeby", "wri-gppd:WRI1029996", 2024), ("Utgrunden I", "wri-gppd:WRI1002162", 2025),
              ("Irene Vorrink", "wri-gppd:WRI1005359", 2024)]


# The program takes a detail's text up to this many bytes (energy/catalogue/infrastructure/validate.cpp).
DETAIL_BYTES = 500


class ShippedDetails(unittest.TestCase):
    def test_every_detail_fits_what_the_program_reads(self):
        for name, records in (("main", MAIN), ("offshore", OFFSHORE)):
            for id, record in records.items():
                for key, text in record["details"].items():
                    if isinstance(text, str):
                        with self.subTest(edition=name, record=id, detail=key):
                            self.assertLessEqual(len(text.encode("utf-8")), DETAIL_BYTES)


class ShippedOffshoreEdition(unittest.TestCase):
    def test_each_part_is_left_to_its_farm(self):
        for case, gone, kept in OFFSHORE_GONE:
            with self.subTest(case):
                self.assertNotIn(gone, OFFSHORE)
                if kept:
                    self.assertIn(gone.split(":")[1], OFFSHORE[kept]["details"]["sourceNotes"])

    def test_each_farm_stands_for_its_wri_rows(self):
        for case, key, rows in STANDS_FOR:
            with self.subTest(case):
                self.assertEqual(OFFSHORE[key]["details"]["standsFor"], rows)

    def test_no_farm_carries_more_per_turbine_than_any_turbine(self):
        for key, record in OFFSHORE.items():
            turbines, capacity = record["details"].get("turbines"), record["capacity"]
            with self.subTest(key):
                if turbines and capacity:
                    self.assertLessEqual(capacity["value"] / turbines, 20)
        self.assertEqual(OFFSHORE["pg:492"]["capacity"]["value"], 2.75)  # Bockstigen 1, given in kW

    def test_dismantled_farms_run_no_more(self):
        for case, record_id, year in DISMANTLED:
            with self.subTest(case):
                self.assertEqual(closures.out_of_service_year(MAIN[record_id]), year)


class ShippedMainEdition(unittest.TestCase):
    def test_each_twin_is_left_to_the_record_that_names_it(self):
        for case, gone, kept in TWINS:
            with self.subTest(case):
                self.assertNotIn(gone, MAIN)
                self.assertIn(gone.split(":", 1)[1], MAIN[kept]["details"]["sourceNotes"])

    def test_plants_of_one_name_stay_apart(self):
        for case, record_id in APART:
            with self.subTest(case):
                self.assertIn(record_id, MAIN)

    def test_each_reviewed_record_is_in_its_state(self):
        for case, record_id, country, technology, stopped, mw in STATES:
            with self.subTest(case):
                record = MAIN[record_id]
                self.assertEqual((record["country"], record["technology"]), (country, technology))
                self.assertEqual(closures.out_of_service_year(record), stopped)
                self.assertAlmostEqual(closures.capacity_on(record, 2026, REVIEWED_PART_CLOSURES), mw, places=3)

    def test_norway_holds_its_hydro_about_once(self):
        hydro = [record["capacity"]["value"] for record in MAIN.values() if record["country"] == "NO" and record["kind"] == "hydro"]
        jrc = [record["capacity"]["value"] for id, record in MAIN.items() if record["country"] == "NO" and id.startswith("jrc-hydro:")]
        self.assertLessEqual(sum(hydro), 1.1 * sum(jrc))

    def test_no_wri_hydro_row_stands_beside_a_jrc_plant_that_holds_its_name(self):
        from editions import plant_merge

        jrc = [plant_merge.Plant(id, record["name"], tuple(record["coordinates"]), record["capacity"]["value"])
               for id, record in MAIN.items() if id.startswith("jrc-hydro:")]
        reach = plant_merge.Reach(jrc)
        beside = []
        for id, record in MAIN.items():
            if id.startswith("wri-gppd:") and record["kind"] == "hydro":
                row = plant_merge.Plant(id, record["name"], tuple(record["coordinates"]), record["capacity"]["value"])
                beside += [(id, plant.id) for _, plant in reach.within(row.point, plant_merge.SIMILAR_NEAR_KM)
                           if plant_merge.words_within(row.words, plant.words) and plant_merge.numerals_agree(row.name, plant.name)]
        self.assertEqual(beside, [])


if __name__ == "__main__":
    unittest.main()
