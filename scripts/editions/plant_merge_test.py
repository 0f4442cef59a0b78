# The rules that keep one record per plant, on small made-up rows.
import unittest

from editions import plant_merge
from editions.plant_merge import Plant


def rules_of(matches):
    return {row: (match.jrc, match.rule) for row, match in matches.items()}


class MatchWri(unittest.TestCase):
    def test_each_rule_finds_its_pair_and_distinct_plants_stay_apart(self):
        jrc = [
            Plant("H110", "Piva_G1 - Piva (Mratinje)", (18.85, 43.15), 360, geo="42686"),
            Plant("H1", "Grande Dixence", (7.4034, 46.0731), 2069, wri="WRI1004074"),
            Plant("H20", "Vinje", (8.06, 59.57), 300),
            Plant("H30", "Åskåra 1", (6.0, 61.0), 42),
            Plant("H31", "Åskåra 2", (6.001, 61.0), 42),
            Plant("H40", "Øvre Røssåga", (14.2, 66.1), 175),
        ]
        wri = [
            Plant("GEODB0042686", "Piva (Mratinje) Hydroelectric Power Plant Montenegro", (18.9, 43.2), 360),
            Plant("WRI1004074", "Dixence", (7.41, 46.07), 2000),
            # Same name at the same place, capacity from another year: 300 against 375 MW.
            Plant("WRI1", "Vinje", (8.062, 59.571), 375),
            # Two plants of one name within reach and a capacity far from either: the row is the nearer again.
            Plant("WRI2", "Askara", (6.0005, 61.0), 157),
            Plant("WRI3", "Ovre Rossaga", (14.201, 66.1), 188),
            # The same capacity nearby but no name in common: another plant.
            Plant("WRI4", "Bjølvo", (14.21, 66.1), 175),
        ]
        self.assertEqual(
            rules_of(plant_merge.match_wri(jrc, wri)),
            {
                "WRI1004074": ("H1", plant_merge.BY_WRI_COLUMN),
                "GEODB0042686": ("H110", plant_merge.BY_GEO_COLUMN),
                "WRI3": ("H40", plant_merge.BY_POSITION),
                "WRI1": ("H20", plant_merge.BY_ONLY_NAMESAKE),
                "WRI2": ("H30", plant_merge.BY_NEAR_NAME),
            },
        )

    def test_a_plant_is_claimed_by_the_nearest_row_and_the_other_is_its_second_row(self):
        jrc = [Plant("H1", "Tonstad", (6.7, 58.66), 960)]
        wri = [Plant("WRI9", "Tonstad", (6.71, 58.66), 960), Plant("WRI8", "Tonstad", (6.7, 58.6601), 960)]
        self.assertEqual(
            rules_of(plant_merge.match_wri(jrc, wri)),
            {"WRI8": ("H1", plant_merge.BY_POSITION), "WRI9": ("H1", plant_merge.BY_SECOND_ROW)},
        )

    def test_the_further_rules_find_their_pairs_and_keep_namesakes_apart(self):
        # Latitude steps of 0.009 degrees are 1 km.
        jrc = [
            Plant("N222", "Kvilldal", (6.66, 59.527), 1240, country="NO"),
            Plant("H135", "PSW Hohenwarte II PSS A", (11.492, 50.615), 320, country="DE"),
            Plant("H750", "Hohenwarte", (11.4921, 50.6143), 59.8, country="DE"),
            Plant("H220", "Laufenburg", (8.0491, 47.5559), 106, wri="WRI1005931", country="DE"),
            Plant("H105", "Monteynard MONTEYNARD - Monteyard-Avigonnet Hydroelectric Power Station France", (5.69, 44.96), 366, country="FR"),
            Plant("H440", "Saint guillerme SAINT GUILLERME - St. Guillerme Hydroelectric Power Station France", (6.3, 44.7), 116, country="FR"),
            Plant("H476", "Asomata ASOMATA - Asomata Hydroelectric Power Plant Greece", (22.28, 40.5), 108, country="GR"),
            Plant("H488", "Isohaara", (24.55, 65.79), 106, country="FI"),
            Plant("H767", "Pierre benite Pierre Benite Hydroelectric Power Station France", (4.82, 45.7), 56.8, country="FR"),
            Plant("H1750", "Giacomo", (11.0, 41.0), 10, country="IT"),
            Plant("H900", "Ering", (13.15, 48.3), 73, country="AT"),
        ]
        wri = [
            Plant("WRI1003302", "Kvilldal", (6.66, 59.5675), 1444, country="NO"),  # 4.5 km, 14 %
            Plant("WRI1005828", "Hohenwarte", (11.4752, 50.6038), 377.6, country="DE"),  # 320 + 59.8
            Plant("WRI1005931", "Laufenburg", (8.0494, 47.5559), 104.4, country="DE"),
            Plant("WRI1004299", "Laufenburg", (8.0622, 47.5598), 110, country="CH"),  # the same plant again
            Plant("WRI1002746", "MONTEYNARD", (5.69, 45.067), 366, country="FR"),  # 11.9 km
            Plant("WRI1002769", "SAINT-PIERRE", (6.3, 44.944), 122, country="FR"),  # 27 km, only "saint" in common
            Plant("WRI1061085", "Assomata", (22.28, 50.5), 108, country="GR"),  # far and no link: apart
            Plant("WRI1002354", "Isohaara", (24.55, 64.07), 106, country="FI"),  # 191 km, linked
            Plant("WRI1026738", "Pierre Benite", (4.82, 45.7), 84, country="FR"),  # linked, 84 against 56.8
            Plant("WRI1002944", "S.GIACOMO", (12.0, 46.0), 490, country="IT"),  # linked, 490 against 10
            Plant("WRI1005164", "Ering-Frauenstein", (13.15, 48.4), 72, country="DE"),  # 11 km, across a border
        ]
        linked = {("WRI1002354", "H488"), ("WRI1026738", "H767"), ("WRI1002944", "H1750")}
        matches = plant_merge.match_wri(jrc, wri, linked)
        self.assertEqual(
            rules_of(matches),
            {
                "WRI1005931": ("H220", plant_merge.BY_WRI_COLUMN),
                "WRI1003302": ("N222", plant_merge.BY_NEAR_SIMILAR),
                "WRI1005828": ("H135", plant_merge.BY_SUM),
                "WRI1004299": ("H220", plant_merge.BY_SECOND_ROW),
                "WRI1002746": ("H105", plant_merge.BY_FAR_SIMILAR),
                "WRI1002354": ("H488", plant_merge.BY_MATCHING_CAPACITY),
                "WRI1026738": ("H767", plant_merge.BY_MATCHING_POSITION),
            },
        )
        self.assertEqual(matches["WRI1005828"].units, ("H750",))
        # Without the other compilation's match, the far pair stays apart; the near one is found by name alone.
        unlinked = rules_of(plant_merge.match_wri(jrc, wri))
        self.assertNotIn("WRI1002354", unlinked)
        self.assertEqual(unlinked["WRI1026738"], ("H767", plant_merge.BY_NEAR_NAME))

    def test_a_row_beside_its_plant_at_any_capacity_agrees_on_the_numeral(self):
        # Latitude steps of 0.009 degrees are 1 km.
        jrc = [
            Plant("N488", "Vamma", (11.2, 59.4), 344),
            Plant("N311", "Nore II", (9.0, 60.2), 52),
            Plant("N310", "Nore I", (9.0, 60.235), 206),
            Plant("N142", "Hemsil II", (8.6, 60.7), 98),
            Plant("N10", "Aurland I", (7.2, 60.9), 840),
            Plant("N483", "Uvdal II", (8.7, 60.3), 40),
            Plant("N270", "Midtre Tessa", (8.8, 61.8), 7),
            Plant("N301", "Nedre Tessa 2", (8.8, 61.7964), 16),
            Plant("H1169", "Albbruck dogern", (8.1, 47.6), 28.4),
            Plant("H1308", "Monthey vièze", (6.9, 46.3), 23.4),
            Plant("H286", "Baixo Sabor Montante - G1", (-7.0, 41.2), 189),
        ]
        wri = [
            Plant("WRI1003622", "Vamma", (11.2, 59.4004), 252),
            Plant("WRI1003396", "Nore 1", (9.0, 60.2003), 302),  # beside Nore II, 3.9 km from Nore I
            Plant("WRI1003206", "Hemsil 2", (8.6, 60.7013), 188),
            Plant("WRI1003017", "Aurland5", (7.2, 60.91), 1398),  # a digit run into the name is no stage
            Plant("WRI1003612", "Uvdal 1", (8.7, 60.3078), 150),  # stage 1 beside stage 2 only
            Plant("WRI1003358", "Midtre Tessa", (8.8, 61.7963), 9),
            Plant("WRI1004032", "Albbruck", (8.1, 47.6055), 84.9),
            Plant("WRI1004357", "Monthey (Tine)", (6.9, 46.311), 9.8),  # another water of Monthey
            Plant("WRI1022569", "Feiticeiro (Baixo Sabor - Jusante)", (-7.0, 41.234), 36),  # the other dam
        ]
        self.assertEqual(
            {row: match.jrc for row, match in plant_merge.match_wri(jrc, wri).items()},
            {"WRI1003622": "N488", "WRI1003396": "N310", "WRI1003206": "N142", "WRI1003017": "N10",
             "WRI1003358": "N270", "WRI1004032": "H1169"},
        )
        # The other compilation's match joins a row whose name holds a word the plant's does not.
        linked = {("WRI1004357", "H1308")}
        self.assertEqual(plant_merge.match_wri(jrc, wri, linked)["WRI1004357"].jrc, "H1308")

    def test_a_far_merge_takes_the_point_the_other_compilation_backs(self):
        jrc, wri = (15.0, 61.0), (17.3, 63.5)  # Krokströmmen: the database's point 280 km south of the WRI row's
        for units, backed in (([(17.31, 63.5)], True), ([(15.0, 61.001)], False), ([], False)):
            with self.subTest(units=units):
                self.assertEqual(plant_merge.point_backed(jrc, wri, units), backed)
        self.assertFalse(plant_merge.point_backed(jrc, (15.05, 61.0), [(15.05, 61.0)]))  # near: the JRC point stands

    def test_numerals(self):
        for name, found in (("Nore 1", {1}), ("Nore I", {1}), ("Holen I-II", {1, 2}), ("Innertkirchen 1/2/3", {1, 2, 3}),
                            ("Aurland5", set()), ("Altusried M1", set()), ("Vamma", set())):
            with self.subTest(name):
                self.assertEqual(plant_merge.numerals(name), found)

    def test_twins_within_one_data_set(self):
        rows = [
            Plant("H299", "Kembs", (7.5196, 47.6553), 162.1, country="FR"),
            Plant("H323", "Kembs KEMBS - Kembs Hydroelectric Power Station France", (7.52, 47.655), 153.7, country="FR"),
            Plant("H1131", "Krippau", (13.0, 46.7), 30, country="AT"),
            Plant("H1139", "Krippau-KW", (13.0, 46.7218), 30, country="AT"),
            Plant("H372", "Pumpspeicherwerk rönkhausen Rönkhausen Pumped Storage Power Plant Germany", (7.99, 51.22), 138, country="DE"),
            Plant("H3668", "Pumpspeicherwerk Rönkhausen PSW-ROENK-KW", (7.99, 51.22), 138, country="DE"),
            # One plant's two shares across a border are not twins by rule.
            Plant("H247", "Jochenstein Jochenstein Hydroelectric Power Plant Austria", (13.7, 48.52), 66, country="AT"),
            Plant("H2491", "Jochenstein", (13.7, 48.5207), 66, country="DE"),
            # Two stages, two machines, two plants of one place, and a pair found apart.
            Plant("H3387", "TOTESTI I", (22.9, 45.6), 15.9, country="RO"),
            Plant("H3388", "TOTESTI II", (22.9, 45.6165), 15.9, country="RO"),
            Plant("H2519", "Altusried M1", (10.2, 47.8), 13, country="DE"),
            Plant("H2520", "Altusried M2", (10.2, 47.8), 13, country="DE"),
            Plant("N154", "Hol I (Urunda)", (8.3, 60.6), 106, country="NO"),
            Plant("N155", "Hol I (Votna)", (8.3, 60.6003), 114, country="NO"),
            Plant("H705", "Hieflau erzbach", (14.743, 47.606), 64, country="AT"),
            Plant("H759", "Hieflau-KW", (14.764, 47.602), 58, country="AT"),
            # Machines of a small plant listed one by one.
            Plant("H2559", "Wasserkraftanlage Öblitz", (11.7, 51.1), 0.993, country="DE"),
            Plant("H2562", "Wasserkraftanlage Öblitz", (11.7, 51.1), 0.9, country="DE"),
        ]
        self.assertEqual(plant_merge.twins(rows, {frozenset(("H705", "H759"))}),
                         {"H323": "H299", "H1139": "H1131", "H3668": "H372"})

    def test_similar_names(self):
        for one, other, similar in (
            ("Messochora", "Mesochora Hydroelectric Power Plant Greece", True),
            ("PSBELMEKEN", "PSHPP_BELMEKEN_1 - Belmeken Pumped Storage Hydroelectric Power Plant Bulgaria", True),
            ("Kilforsem", "Kilforsen", True),
            ("SAINT-PIERRE", "Saint guillerme SAINT GUILLERME", False),
            ("Fortun", "Skagen", False),
            ("Alta", "Alto", False),
        ):
            with self.subTest(one=one, other=other):
                self.assertEqual(plant_merge.similar_names(plant_merge.name_words(one), plant_merge.name_words(other)), similar)

    def test_repeats_keep_the_first_row(self):
        rows = [
            Plant("H2503", "Biggekraftwerk generator 1", (7.9, 51.1), 5.0),
            Plant("H2504", "Biggekraftwerk  generator 1", (7.9, 51.1), 5.0),
            Plant("H2507", "Biggekraftwerk generator 1", (7.9, 51.1), 7.0),
        ]
        self.assertEqual(plant_merge.repeats(rows), {"H2504": "H2503"})

    def test_name_words_drop_accents_and_generic_words(self):
        self.assertEqual(plant_merge.name_words("Øvre Røssåga Hydroelectric Power Plant"), {"rossaga"})
        self.assertTrue(plant_merge.share_a_word({"embrets"}, {"embretsfoss"}))
        self.assertFalse(plant_merge.share_a_word({"alt"}, {"alta"}))


if __name__ == "__main__":
    unittest.main()
