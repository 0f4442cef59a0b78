# Mends the WRI copy's names whose letters its encoding garbled: UTF-8 read as Windows-1252 decodes back, and a
# German letter lost as U+FFFD is taken from powerplantmatching's spelling of the same plant; the rest are marked.
import re

from editions import plant_merge

LOST = "\ufffd"
# powerplantmatching writes German names without umlauts ("Altdobern" for Altdöbern): its plain letter where the
# copy lost one names the umlaut, the one German letter of that base the copy could have garbled.
UMLAUTS = {"a": "ä", "o": "ö", "u": "ü", "ss": "ß"}
# The same plant: a unit of the same fuel this near, whose name spells the garbled words.
SAME_PLANT_KM = 2.0


def decoded_back(name):
    """The name its UTF-8 bytes spell where the copy read them as Windows-1252 ("Ã˜rsted"), else None."""
    try:
        fixed = name.encode("cp1252").decode("utf-8")
    except (UnicodeEncodeError, UnicodeDecodeError):
        return None
    return fixed if fixed != name else None


# A UTF-8 sequence of two to four bytes: a lead byte and its continuation bytes.
UTF8_SEQUENCE = re.compile(rb"[\xc2-\xf4][\x80-\xbf]{1,3}")


def mixed_text(raw):
    """Text whose bytes are Windows-1252 but for a few names written in UTF-8 ("Gorsedd Brân"): each valid UTF-8
    sequence read as UTF-8, every other byte as Windows-1252."""
    parts, at = [], 0
    for match in UTF8_SEQUENCE.finditer(raw):
        try:
            letter = match.group().decode("utf-8")
        except UnicodeDecodeError:
            continue
        parts += [raw[at:match.start()].decode("cp1252"), letter]
        at = match.end()
    return "".join(parts) + raw[at:].decode("cp1252")


def lost_letters(name, spellings):
    """The name with each lost letter taken from the first spelling that gives them all, else None."""
    words = [word for word in re.split(r"[\s\-()]+", name) if LOST in word]
    for spelling in spellings:
        found = {}
        for word in words:
            pattern = r"\b" + re.escape(word).replace(re.escape(LOST), "(ss|[aou])") + r"\b"
            match = re.search(pattern, spelling, re.IGNORECASE)
            if not match:
                break
            found[word] = match.groups()
        else:
            if not words:
                return None
            mended = name
            for word, letters in found.items():
                fixed = word
                for letter in letters:
                    umlaut = UMLAUTS[letter.lower()]
                    fixed = fixed.replace(LOST, umlaut.upper() if letter.isupper() and letter != "SS" else umlaut, 1)
                mended = mended.replace(word, fixed)
            return mended
    return None


def mend(name, point, fuel, units):
    """(the name to show, the sentence saying what was done) for a garbled name, or None for a sound one.
    `units` are powerplantmatching's units of the record's country."""
    if re.search(r"\s\?$", name):
        bare = name[:-1].rstrip()
        return bare, (f"The 2019 copy writes the name \"{name}\", with a question mark in place of a word it did not "
                      f"know; this record reads \"{bare}\".")
    back = decoded_back(name)
    if back:
        return back, (f"The 2019 copy writes the name \"{name}\", UTF-8 read as Windows-1252; decoded back, it "
                      f"reads \"{back}\".")
    if LOST not in name:
        return None
    spellings = [
        unit.name for unit in units
        if unit.fuel == fuel and unit.point and plant_merge.distance_km(point, unit.point) <= SAME_PLANT_KM
    ]
    fixed = lost_letters(name, spellings)
    if fixed:
        return fixed, (f"The 2019 copy writes the name \"{name}\", a letter lost in its encoding; powerplantmatching "
                       f"v0.6.0 spells the same plant's name without umlauts, which gives \"{fixed}\".")
    return name, ("The 2019 copy's name has a letter lost in its encoding (shown as \ufffd); no source at hand "
                  "spells this plant's name.")
