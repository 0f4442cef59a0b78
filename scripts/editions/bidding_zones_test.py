# Placing plants in bidding zones, on two made-up zones that share a border and on the entsoe-py outlines.
import pathlib
import unittest

from editions import bidding_zones
from editions.bidding_zones import Placement, ZoneShape

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent


def square(west, south, east, north):
    return [[(west, south), (east, south), (east, north), (west, north), (west, south)]]


# Two zones of one country meeting at 15° E, drawn with a sliver between them as real outlines are; an island
# of the eastern one; a country of one zone; a country of two zones without outlines.
SHAPES = {
    "XA1": ZoneShape("XA1", [square(10.0, 60.0, 14.999, 62.0)]),
    "XA2": ZoneShape("XA2", [square(15.001, 60.0, 20.0, 62.0), square(21.0, 60.5, 21.5, 61.0)]),
}
ZONES_OF = {"XA": ["XA1", "XA2"], "XB": ["XB"], "XC": ["XC-1", "XC-2"]}


class ZonePlacement(unittest.TestCase):
    def test_each_point_goes_to_the_zone_it_lies_in(self):
        placement = Placement(ZONES_OF, SHAPES)
        cases = [
            # country, longitude, latitude; zone
            ("XA", 12.0, 61.0, "XA1"),
            ("XA", 18.0, 61.0, "XA2"),
            ("XA", 21.2, 60.7, "XA2"),  # on the island
            ("XA", 15.0, 61.0, "XA1"),  # on the border, in the sliver between the outlines: the nearer zone
            ("XA", 15.0008, 61.0, "XA2"),
            ("XA", 20.5, 61.0, "XA2"),  # at sea off the coast
            ("XA", 12.0, 63.5, "XA1"),  # outside every outline, the nearest within reach
            ("XA", 12.0, 70.0, None),  # beyond reach of every zone of its country
            ("XB", 40.0, 10.0, "XB"),  # a country of one zone holds its plants by the country
            ("XC", 12.0, 61.0, None),  # zones without outlines: placed by the country, not here
            ("XD", 12.0, 61.0, None),  # a country with no zone
        ]
        for country, lon, lat, zone in cases:
            with self.subTest(f"{country} {lon} {lat}"):
                self.assertEqual(placement.zone_of(country, lon, lat), zone)

    def test_the_swedish_reactors_lie_in_se3_and_the_northern_hydro_in_se1(self):
        registry = {"zones": [{"code": code, "countries": ["SE"]} for code in ("SE1", "SE2", "SE3", "SE4")]}
        placement = bidding_zones.placement_for(registry)
        for name, lon, lat, zone in (
            ("Ringhals", 12.1087, 57.2574, "SE3"),
            ("Forsmark", 18.1744, 60.4028, "SE3"),
            ("Oskarshamn", 16.673, 57.4166, "SE3"),
            ("Harsprånget", 19.8167, 66.8833, "SE1"),
            ("Barsebäck", 12.9214, 55.7447, "SE4"),
        ):
            with self.subTest(name):
                self.assertEqual(placement.zone_of("SE", lon, lat), zone)

    def test_ukraine_s_burshtyn_island_holds_its_own_plants_only(self):
        registry = {"zones": [{"code": "UA-BEI", "countries": ["UA"]}, {"code": "UA-IPS", "countries": ["UA"]}]}
        placement = bidding_zones.placement_for(registry)
        for name, record_id, lon, lat, zone in (
            ("Burshtyn", "wri-gppd:WRI1005097", 24.6665, 49.2104, "UA-BEI"),
            ("Kalush", "wri-gppd:WRI1075855", 24.3185, 49.0705, "UA-BEI"),
            ("Khmelnytska, a reactor of the main system", "wri-gppd:WRI1005111", 26.65, 50.3, "UA-IPS"),
        ):
            with self.subTest(name):
                record = {"id": record_id, "country": "UA", "coordinates": [lon, lat]}
                self.assertEqual(placement.zone_of_record(record), zone)


if __name__ == "__main__":
    unittest.main()
