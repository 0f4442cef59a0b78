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
            # Two plants of one name within reach: a capacity far from either keeps the row apart.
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
        # Without the other compilation's match, its two pairs stay apart.
        self.assertEqual(
            {row: match.rule for row, match in plant_merge.match_wri(jrc, wri).items()}.keys() & {"WRI1002354", "WRI1026738"},
            set(),
        )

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
