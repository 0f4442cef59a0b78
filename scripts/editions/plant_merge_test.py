# The rules that keep one record per plant, on small made-up rows.
import unittest

from editions import plant_merge
from editions.plant_merge import Plant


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
            plant_merge.match_wri(jrc, wri),
            {
                "WRI1004074": ("H1", plant_merge.BY_WRI_COLUMN),
                "GEODB0042686": ("H110", plant_merge.BY_GEO_COLUMN),
                "WRI3": ("H40", plant_merge.BY_POSITION),
                "WRI1": ("H20", plant_merge.BY_ONLY_NAMESAKE),
            },
        )

    def test_a_plant_is_claimed_once_by_the_nearest_row(self):
        jrc = [Plant("H1", "Tonstad", (6.7, 58.66), 960)]
        wri = [Plant("WRI9", "Tonstad", (6.71, 58.66), 960), Plant("WRI8", "Tonstad", (6.7, 58.6601), 960)]
        self.assertEqual(plant_merge.match_wri(jrc, wri), {"WRI8": ("H1", plant_merge.BY_POSITION)})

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
