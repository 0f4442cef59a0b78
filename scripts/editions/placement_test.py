# The outline check on the sources' known faulty points and on coastal and offshore sites that must stay,
# against the atlas's own outlines.
import unittest

from editions.outlines import Outlines
from editions.placement import KEEP, LAND, LAND_OR_SEA, LEAVE_OUT, MEND, ground_of, place
from editions.reviewed_points import REVIEWED

OUTLINES = Outlines.read()


def verdict(record_id, country, lon, lat, reviewed=REVIEWED, ground=LAND_OR_SEA):
    return place(OUTLINES, OUTLINES.name, record_id, country, lon, lat, reviewed, ground)


class Placement(unittest.TestCase):
    def test_the_sources_faulty_points(self):
        cases = [
            # id, filed under, longitude, latitude as the source gives them; action, country, coordinates
            ("wri-gppd:WRI1005410", "NL", -87.5172, 38.0211, LEAVE_OUT, None, None),  # in Indiana
            ("wri-gppd:WRI1006467", "ES", -0.9392, 7.5732, LEAVE_OUT, None, None),  # in the Gulf of Guinea
            ("wri-gppd:WRI1006494", "ES", 42.8025, 0.7046, MEND, "ES", [0.7046, 42.8025]),
            ("wri-gppd:WRI1007043", "ES", 37.2174, -2.9997, MEND, "ES", [-2.9997, 37.2174]),
            ("wri-gppd:WRI1023535", "ES", 40.4682, -0.2108, MEND, "ES", [-0.2108, 40.4682]),
            ("wri-gppd:WRI1019132", "AT", -8.7751, 40.1247, LEAVE_OUT, None, None),  # Neuötting, in Portugal
            ("scigrid:INET_SR_42", "ES", 17.028471, 48.871374, MEND, "CZ", [17.028471, 48.871374]),
            ("wri-gppd:WRI1023960", "FR", 55.44, -21.3194, LEAVE_OUT, None, None),  # Réunion
        ]
        for record_id, country, lon, lat, action, mended_country, coordinates in cases:
            with self.subTest(record_id):
                result = verdict(record_id, country, lon, lat)
                self.assertEqual(result.action, action)
                self.assertTrue(result.reason)
                if action == MEND:
                    self.assertEqual((result.country, result.coordinates), (mended_country, coordinates))

    def test_unreviewed_points_in_another_country_are_left_out(self):
        for record_id, country, lon, lat in (
            ("wri-gppd:WRI1019132", "AT", -8.7751, 40.1247),
            ("scigrid:INET_SR_42", "ES", 17.028471, 48.871374),
        ):
            with self.subTest(record_id):
                result = verdict(record_id, country, lon, lat, reviewed={})
                self.assertEqual(result.action, LEAVE_OUT)
                self.assertIn("Czechia" if country == "ES" else "Portugal", result.reason)

    def test_coastal_offshore_and_border_sites_stay(self):
        for record_id, country, lon, lat in (
            ("wri-gppd:WRI1002445", "FI", 26.3468, 60.3708),  # Loviisa, on the coast, 5 km off the outline
            ("wri-gppd:WRI1025858", "DE", 5.98, 54.36),  # BARD Offshore 1, 110 km out in the North Sea
            ("scigrid:INET_LG_16", "GB", 0.703933, 51.444667),  # Isle of Grain LNG, in the estuary
            ("jrc-hydro:H998", "CH", 8.057542122065, 47.6182757945999),  # Wyhlen, on the Rhine border
            ("jrc-hydro:H1", "CH", 7.4034, 46.0731),  # well inland
        ):
            with self.subTest(record_id):
                result = verdict(record_id, country, lon, lat)
                self.assertEqual((result.action, result.country, result.coordinates), (KEEP, country, [lon, lat]))

    def test_a_land_plant_at_sea_is_mended_from_its_review_or_left_out(self):
        # The points as the 2019 copy gives them: two geothermal plants off Tuscany and Bowmore in the Firth of Forth.
        for record_id, country, lon, lat, technology, mended in (
            ("wri-gppd:WRI1002978", "IT", 10.8674, 42.2362, "Geothermal", [10.8689, 43.2362]),
            ("wri-gppd:WRI1021705", "IT", 10.8853, 42.2612, "Geothermal", [10.9712, 43.2783]),
            ("wri-gppd:GBR1000412", "GB", -2.5667, 56.1833, "Oil", [-6.27336, 55.760587]),
        ):
            with self.subTest(record_id):
                self.assertEqual(ground_of(technology), LAND)
                unreviewed = verdict(record_id, country, lon, lat, reviewed={}, ground=LAND)
                self.assertEqual(unreviewed.action, LEAVE_OUT)
                self.assertIn("lies at sea", unreviewed.reason)
                reviewed = verdict(record_id, country, lon, lat, ground=LAND)
                self.assertEqual((reviewed.action, reviewed.country, reviewed.coordinates), (MEND, country, mended))
                self.assertEqual(OUTLINES.country_at(*mended), country)
                # A wind farm may stand there.
                self.assertEqual(verdict("x", country, lon, lat, reviewed={}, ground=ground_of("Wind")).action, KEEP)

    def test_a_coastal_land_plant_stays(self):
        # Grain CHP on the Medway estuary, 6 km from the outline.
        self.assertEqual(verdict("wri-gppd:GBR1000495", "GB", 0.7114, 51.4444, ground=LAND).action, KEEP)

    def test_a_point_far_out_at_sea_is_left_out(self):
        self.assertEqual(verdict("x", "IE", -20.0, 45.0).action, LEAVE_OUT)


if __name__ == "__main__":
    unittest.main()
