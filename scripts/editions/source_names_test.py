# The mends of names the WRI copy's encoding garbled, on its own garbled names.
import unittest

from editions import source_names
from editions.powerplantmatching import Unit


def unit(name, fuel, lon, lat):
    return Unit({"Name": name, "Fueltype": fuel, "Country": "Germany", "Capacity": "1", "lat": str(lat), "lon": str(lon),
                 "DateIn": "", "DateOut": "", "projectID": ""})


class SourceNames(unittest.TestCase):
    def test_utf8_read_as_windows_1252_decodes_back(self):
        for garbled, name in (("H.C. Ã˜rsted", "H.C. Ørsted"), ("NÃ¸rre Ã˜kse SÃ¸", "Nørre Økse Sø"),
                              ("Avedoerevaerket (AvedÃ¸re)", "Avedoerevaerket (Avedøre)")):
            with self.subTest(garbled):
                mended, note = source_names.mend(garbled, (12.5, 55.7), "Gas", [])
                self.assertEqual(mended, name)
                self.assertIn(garbled, note)
        # Sound names, also with letters beyond ASCII, are left alone.
        for name in ("Avedøre", "Ängelholm", "Grande Dixence"):
            self.assertIsNone(source_names.mend(name, (12.5, 55.7), "Gas", []))

    def test_a_lost_letter_is_the_umlaut_of_the_same_plants_plain_letter(self):
        near = (13.5, 52.5)
        units = [
            unit("Pva Putnitz Solar Farm", "Solar", 13.501, 52.5),
            unit("Stassfurt Solar Farm", "Solar", 13.5, 52.501),
            unit("Brunsbuttel Solar Farm", "Solar", 13.5, 52.5),
            unit("Gorlitz Wind Farm", "Wind", 13.5, 52.5),  # another plant: another fuel
            unit("Wunsdorf Solar Farm", "Solar", 14.0, 52.5),  # 34 km away
        ]
        for garbled, name in (
            ("P\ufffdtnitz Solar Power Plant", "Pütnitz Solar Power Plant"),
            ("Sta\ufffdfurt 1 Solar Power Plant", "Staßfurt 1 Solar Power Plant"),
            # No unit spells it, or only inside another word: the lost letter stays, marked.
            ("B\ufffdttel Solar Power Plant", "B\ufffdttel Solar Power Plant"),
            ("G\ufffdrlitz Solar Power Plant", "G\ufffdrlitz Solar Power Plant"),
            ("W\ufffdnsdorf Solar Power Plant", "W\ufffdnsdorf Solar Power Plant"),
        ):
            with self.subTest(garbled):
                mended, note = source_names.mend(garbled, near, "Solar", units)
                self.assertEqual(mended, name)
                self.assertIn("lost", note)


class MixedText(unittest.TestCase):
    def test_utf8_names_in_a_windows_1252_register(self):
        for raw, text in (
            ("Gorsedd Brân Wind".encode("utf-8"), "Gorsedd Brân Wind"),
            ("Srón Mór".encode("utf-8"), "Srón Mór"),
            ("Ørsted\xa0Farm’s".encode("cp1252"), "Ørsted\xa0Farm’s"),
            # Windows-1252 letters that happen to stand before a byte that is no continuation stay as they are.
            (b"\xd8rsted \xecsland", "Ørsted ìsland"),
        ):
            with self.subTest(text):
                self.assertEqual(source_names.mixed_text(raw), text)


if __name__ == "__main__":
    unittest.main()
