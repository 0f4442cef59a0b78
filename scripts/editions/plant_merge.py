# The rules that keep one record per plant where two source rows describe the same one: a JRC hydro plant
# and the WRI hydro row it stands for, and a data set's own repeats of one site under another id.
import bisect
import collections
import difflib
import itertools
import math
import re
import unicodedata

# Rule names, in the order they are tried; the edition's notes count the merges by these.
BY_WRI_COLUMN = "the JRC row's WRI cross-reference"
BY_GEO_COLUMN = "the JRC row's GEO cross-reference"
BY_POSITION = "position within 3 km, capacity within 10 % and a shared name word"
BY_ONLY_NAMESAKE = "position within 3 km and a shared name word, the only such plant there, capacity within 25 %"
BY_NEAR_SIMILAR = "position within 5 km, capacity within 15 % and a similar name"
BY_SUM = "capacity within 5 % of the sum of two or more similarly named JRC units within 10 km"
BY_SECOND_ROW = "a second row of a plant already merged: position within 5 km, capacity within 15 % and a similar name"
BY_FAR_SIMILAR = "position within 30 km in the same country, capacity within 5 % and a similar name"
BY_MATCHING_CAPACITY = "powerplantmatching v0.6.0's match, with a similar name and capacity within 15 %"
BY_MATCHING_POSITION = (
    "powerplantmatching v0.6.0's match, with a similar name, position within 3 km and capacity within a factor of 2"
)
BY_NEAR_NAME = "position within 5 km at any capacity, with a name holding the row's words and numeral or the other compilation's match"
BY_REPEAT = "the same name, point and capacity under another id"
BY_TWIN = "one country, position within 3 km, capacity within 10 % and one name within the other"
BY_REVIEW = "a person's review (scripts/editions/reviewed_twins.py)"
RULES = (
    BY_WRI_COLUMN, BY_GEO_COLUMN, BY_POSITION, BY_ONLY_NAMESAKE, BY_NEAR_SIMILAR, BY_SUM, BY_SECOND_ROW,
    BY_FAR_SIMILAR, BY_MATCHING_CAPACITY, BY_MATCHING_POSITION, BY_NEAR_NAME, BY_REPEAT, BY_TWIN, BY_REVIEW,
)

NEAR_KM = 3.0
CAPACITY_SHARE = 0.10
# The sources often give one plant's capacity from different years (an upgrade, gross against net): when a
# single plant of the same name stands within reach, a wider difference still names that plant.
NAMESAKE_CAPACITY_SHARE = 0.25
# Words that name a kind of plant rather than a plant: sharing one says nothing.
GENERIC_WORDS = set(
    """
    hydro hydroelectric hydropower power plant station central centrale centrala elektrownia elektrarna elektrana
    hidroelektrana hidroelectrica hidroelectrico hydroelectrique kraftwerk kraftverk kraftstasjon vattenkraftverk
    voimalaitos energy generator unit group gruppo grupo the and des del della der die das von van for
    dam barrage presa diga talsperre pumped storage pumpspeicherwerk run river mini small new old upper lower
    upp ovre nedre wasserkraftwerk laufwasserkraftwerk speicherkraftwerk rheinkraftwerk impianto idroelettrico scheme
    hpp hes hec mhe phs usina aprovechamiento salto serbia slovakia bosnia herzegovina herzegovin macedonia
    montenegro croatia slovenia albania bulgaria romania kosovo ukraine hungary
    che dcha izda
    germany austria switzerland france spain italy portugal sweden norway finland poland greece luxembourg czech
    republic scotland wales england
    """.split()
)


# Letters that carry no accent to strip, written as the sources' plain-letter spellings write them.
PLAIN_LETTERS = str.maketrans({"ø": "o", "Ø": "o", "æ": "ae", "Æ": "ae", "ß": "ss", "đ": "d", "Đ": "d", "ł": "l", "Ł": "l", "ı": "i"})
# A word this long that begins another names the same place ("Embrets" and "Embretsfoss").
PREFIX_LETTERS = 5
# A word this long inside another names the same place ("Belmeken" and "PSBelmeken").
INNER_LETTERS = 6
# Two spellings of one name differ by a letter or two ("Messochora" and "Mesochora", "Kilforsem" and "Kilforsen").
SPELLING_LETTERS = 4
SPELLING_LIKENESS = 0.85
# Words too common among place names to make two names similar ("Saint-Pierre" and "Saint Guillerme", 27 km
# apart, are two plants).
COMMON_WORDS = set(
    """
    saint sainte san santa santo sankt les las los rhe grupo kraftwerke produktion stufe total
    """.split()
)

# The rules that reach further than the first four, in km and as shares of the larger capacity.
SIMILAR_NEAR_KM, SIMILAR_NEAR_SHARE = 5.0, 0.15
SUM_KM, SUM_SHARE = 10.0, 0.05
FAR_KM, FAR_SHARE = 30.0, 0.05
MATCHED_SHARE = 0.15
MATCHED_NEAR_KM, MATCHED_NEAR_RATIO = 3.0, 2.0
# More units than this near one row are not summed (the combinations grow too fast to mean anything).
SUM_UNITS = 8


def name_words(name):
    plain = unicodedata.normalize("NFKD", name.translate(PLAIN_LETTERS)).encode("ascii", "ignore").decode().lower()
    return {word for word in re.split(r"[^a-z]+", plain) if len(word) >= 3} - GENERIC_WORDS


# Numerals that tell a plant's stages apart ("Nore I" and "Nore II"), as words of their own: a digit run into a
# name ("Aurland5") is no stage number.
ROMAN = {"I": 1, "II": 2, "III": 3, "IV": 4, "V": 5, "VI": 6, "VII": 7, "VIII": 8, "IX": 9, "X": 10}


def numerals(name):
    """The stage numbers a name gives, Arabic or Roman ("Nore 1" and "Nore I" both give {1})."""
    found = set()
    for word in re.split(r"[^0-9A-Za-z]+", name):
        if word.isdigit():
            found.add(int(word))
        elif word in ROMAN:
            found.add(ROMAN[word])
    return found


def numerals_agree(a, b):
    """Whether two names may be one stage: they share a numeral, or one of them gives none."""
    one, other = numerals(a), numerals(b)
    return not one or not other or bool(one & other)


def marks(name):
    """The short tokens that tell a plant's machines apart ("M1", "B", "G2"), lower-cased."""
    tokens = {word.lower() for word in re.split(r"[^0-9A-Za-z]+", name) if word}
    return {token for token in tokens if len(token) <= 2 or any(letter.isdigit() for letter in token)}


def words_within(words, others):
    """Whether every distinctive word of `words` has a similar word in `others` (a common word such as "saint"
    need not, and does not count)."""
    distinctive = words - COMMON_WORDS
    return bool(distinctive) and all(similar_names({word}, others) for word in distinctive)


def share_a_word(a, b):
    for one in a:
        for other in b:
            shorter, longer = sorted((one, other), key=len)
            if shorter == longer or (len(shorter) >= PREFIX_LETTERS and longer.startswith(shorter)):
                return True
    return False


def similar_words(one, other):
    if one in COMMON_WORDS or other in COMMON_WORDS:
        return False
    if share_a_word({one}, {other}):
        return True
    shorter, longer = sorted((one, other), key=len)
    if len(shorter) >= INNER_LETTERS and shorter in longer:
        return True
    return len(shorter) >= SPELLING_LETTERS and difflib.SequenceMatcher(None, one, other).ratio() >= SPELLING_LIKENESS


def similar_names(a, b):
    """Whether two plants' names share a distinctive word, spelled alike if not the same."""
    return any(similar_words(one, other) for one in a for other in b)


def distance_km(a, b):
    (lon1, lat1), (lon2, lat2) = a, b
    phi1, phi2 = math.radians(lat1), math.radians(lat2)
    dphi, dlambda = phi2 - phi1, math.radians(lon2 - lon1)
    h = math.sin(dphi / 2) ** 2 + math.cos(phi1) * math.cos(phi2) * math.sin(dlambda / 2) ** 2
    return 2 * 6371.0088 * math.asin(min(1.0, math.sqrt(h)))


def capacities_agree(a, b, share=CAPACITY_SHARE):
    return a > 0 and b > 0 and abs(a - b) <= share * max(a, b)


class Plant:
    """What the rules read of a row: its id, name, point (longitude, latitude) and capacity in MW."""

    def __init__(self, id, name, point, capacity, wri=None, geo=None, country=None):
        self.id, self.name, self.point, self.capacity = id, name, point, capacity
        self.wri, self.geo, self.country = wri, geo, country
        self.words = name_words(name)


def geo_id(geo):
    # The JRC GEO column holds the Global Energy Observatory's number, which the WRI copy writes as GEODB0042686.
    return f"GEODB{int(float(geo)):07d}" if geo else None


# One WRI row's match: the JRC plant it is left to, the rule, and for a sum the other JRC units it adds up.
Match = collections.namedtuple("Match", "jrc rule units", defaults=((),))


def match_wri(jrc, wri, linked=frozenset()):
    """Pairs each WRI hydro row with the JRC plant it repeats: {wri id: Match}. `linked` holds the (wri id,
    jrc id) pairs another compilation matched, evidence for the last two rules only."""
    wri_by_id = {plant.id: plant for plant in wri}
    pairs = {}
    taken = set()
    for rule, reference in ((BY_WRI_COLUMN, lambda plant: plant.wri), (BY_GEO_COLUMN, lambda plant: geo_id(plant.geo))):
        for plant in jrc:
            other = reference(plant)
            if plant.id in taken or other not in wri_by_id or other in pairs:
                continue
            pairs[other] = Match(plant.id, rule)
            taken.add(plant.id)
    # Position, capacity and name: each WRI row goes to the nearest unclaimed JRC plant that agrees on all three.
    cells = {}
    for plant in jrc:
        if plant.id not in taken:
            cells.setdefault(cell_of(plant.point), []).append(plant)
    near = {}
    for row in wri:
        if row.id in pairs:
            continue
        x, y = cell_of(row.point)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for plant in cells.get((x + dx, y + dy), []):
                    km = distance_km(row.point, plant.point)
                    if km <= NEAR_KM and share_a_word(row.words, plant.words):
                        near.setdefault(row.id, []).append((km, plant))
    rows = {row.id: row for row in wri}
    candidates = sorted(
        (km, row_id, plant.id)
        for row_id, plants in near.items()
        for km, plant in plants
        if capacities_agree(rows[row_id].capacity, plant.capacity)
    )
    claim(candidates, pairs, taken, BY_POSITION)
    namesakes = sorted(
        (plants[0][0], row_id, plants[0][1].id)
        for row_id, plants in near.items()
        if len(plants) == 1 and capacities_agree(rows[row_id].capacity, plants[0][1].capacity, NAMESAKE_CAPACITY_SHARE)
    )
    claim(namesakes, pairs, taken, BY_ONLY_NAMESAKE)
    match_further(Reach(jrc), [row for row in wri if row.id not in pairs], pairs, taken, linked)
    return pairs


class Reach:
    """The JRC plants by latitude, to find those within some kilometres of a point without reading them all."""

    def __init__(self, plants):
        self.plants = sorted(plants, key=lambda plant: plant.point[1])
        self.latitudes = [plant.point[1] for plant in self.plants]

    def within(self, point, km):
        degrees = km / 110.0
        low = bisect.bisect_left(self.latitudes, point[1] - degrees)
        high = bisect.bisect_right(self.latitudes, point[1] + degrees)
        found = ((distance_km(point, plant.point), plant) for plant in self.plants[low:high])
        return sorted(((distance, plant) for distance, plant in found if distance <= km), key=lambda item: (item[0], item[1].id))


def match_further(reach, wri, pairs, taken, linked):
    # The rules for rows the first four leave: a similar name rather than a shared word, further apart, a
    # plant split into units, a plant the WRI copy lists twice, and the other compilation's match with a
    # similar name and one more agreement.
    merged_before = set(taken)

    def candidates(km, share, test):
        return sorted(
            (distance, row.id, plant.id)
            for row in wri
            if row.id not in pairs
            for distance, plant in reach.within(row.point, km)
            if similar_names(row.words, plant.words) and capacities_agree(row.capacity, plant.capacity, share)
            and test(row, plant)
        )

    claim(candidates(SIMILAR_NEAR_KM, SIMILAR_NEAR_SHARE, lambda row, plant: True), pairs, taken, BY_NEAR_SIMILAR)
    for row in wri:
        if row.id in pairs:
            continue
        units = sum_of_units(row, [plant for _, plant in reach.within(row.point, SUM_KM) if similar_names(row.words, plant.words)])
        if units:
            largest = max(units, key=lambda plant: (plant.capacity, plant.id))
            pairs[row.id] = Match(largest.id, BY_SUM, tuple(sorted(plant.id for plant in units if plant is not largest)))
            taken.update(plant.id for plant in units)
    for _, row_id, plant_id in candidates(SIMILAR_NEAR_KM, SIMILAR_NEAR_SHARE, lambda row, plant: plant.id in merged_before):
        pairs.setdefault(row_id, Match(plant_id, BY_SECOND_ROW))
    claim(candidates(FAR_KM, FAR_SHARE, lambda row, plant: row.country == plant.country), pairs, taken, BY_FAR_SIMILAR)
    matched = sorted(
        (distance_km(row.point, plant.point), row.id, plant.id)
        for row in wri
        if row.id not in pairs
        for plant in reach.plants
        if (row.id, plant.id) in linked and row.country == plant.country and similar_names(row.words, plant.words)
        and capacities_agree(row.capacity, plant.capacity, MATCHED_SHARE)
    )
    claim(matched, pairs, taken, BY_MATCHING_CAPACITY)
    matched_near = sorted(
        (distance, row.id, plant.id)
        for row in wri
        if row.id not in pairs
        for distance, plant in reach.within(row.point, MATCHED_NEAR_KM)
        if (row.id, plant.id) in linked and similar_names(row.words, plant.words)
        and 0 < min(row.capacity, plant.capacity) and max(row.capacity, plant.capacity) <= MATCHED_NEAR_RATIO * min(row.capacity, plant.capacity)
    )
    claim(matched_near, pairs, taken, BY_MATCHING_POSITION)
    # A row the rules above leave, beside a JRC plant whose name holds all of its own or that the other
    # compilation matched, is that plant again whatever its capacity (the copy's figures come from other years
    # and other counts); a plant may take several such rows.
    for row in wri:
        if row.id in pairs:
            continue
        named = [(not numerals(row.name) == numerals(plant.name), distance, plant.id)
                 for distance, plant in reach.within(row.point, SIMILAR_NEAR_KM)
                 if (words_within(row.words, plant.words) and numerals_agree(row.name, plant.name))
                 or ((row.id, plant.id) in linked and similar_names(row.words, plant.words))]
        if named:
            pairs[row.id] = Match(min(named)[2], BY_NEAR_NAME)


def sum_of_units(row, plants):
    """The two or more JRC units whose capacities add up to the row's, the closest sum; empty when none does."""
    if not 2 <= len(plants) <= SUM_UNITS:
        return ()
    best = None
    for count in range(2, len(plants) + 1):
        for units in itertools.combinations(plants, count):
            total = sum(plant.capacity for plant in units)
            if capacities_agree(row.capacity, total, SUM_SHARE) and (best is None or abs(total - row.capacity) < best[0]):
                best = (abs(total - row.capacity), units)
    return best[1] if best else ()


def claim(candidates, pairs, taken, rule):
    # Nearest first, each row and each plant in one pair at most.
    for _, row_id, plant_id in candidates:
        if row_id in pairs or plant_id in taken:
            continue
        pairs[row_id] = Match(plant_id, rule)
        taken.add(plant_id)


def cell_of(point):
    # Cells of 0.05 degrees latitude (5.5 km), so that every plant within 3 km lies in a neighbouring cell.
    return (math.floor(point[0] * math.cos(math.radians(point[1])) / 0.05), math.floor(point[1] / 0.05))


# Below this the German register lists a small plant's machines one by one under one name: not twins.
TWIN_MW = 10.0


def twins(plants, apart=frozenset()):
    """A data set's records that are one plant twice under names that differ ("Krippau" and "Krippau-KW"):
    {twin id: kept id}, the record listed first kept. Across a border the sources may list each country's
    share, so only records of one country are twins by rule; `apart` holds the pairs a person found to be two
    plants."""
    reach = Reach(plants)
    order = {plant.id: index for index, plant in enumerate(plants)}
    twin_of = {}
    for plant in plants:
        if plant.id in twin_of:
            continue
        for _, other in reach.within(plant.point, NEAR_KM):
            if (other is plant or other.id in twin_of or order[other.id] < order[plant.id] or other.country != plant.country
                    or min(plant.capacity, other.capacity) < TWIN_MW or frozenset((plant.id, other.id)) in apart):
                continue
            shorter, longer = sorted((plant, other), key=lambda each: (len(each.words), each.id))
            if (capacities_agree(plant.capacity, other.capacity) and words_within(shorter.words, longer.words)
                    and numerals(plant.name) == numerals(other.name)
                    and (marks(plant.name) <= marks(other.name) or marks(other.name) <= marks(plant.name))):
                twin_of[other.id] = plant.id
    return twin_of


def repeats(plants):
    """A data set's repeats of one site: {repeated id: kept id}, the first row in file order kept."""
    first = {}
    repeated = {}
    for plant in plants:
        key = (" ".join(plant.name.lower().split()), plant.point, plant.capacity)
        if key in first:
            repeated[plant.id] = first[key]
        else:
            first[key] = plant.id
    return repeated


# Where a merge joins rows far apart, the other compilation's unit that names both settles which point is the
# plant's: one this near the WRI row and this far from the JRC record backs the WRI point.
BACKED_KM, FAR_APART_KM = 3.0, 10.0


def point_backed(kept, other, unit_points):
    """Whether `other`'s point, not `kept`'s, is the plant's: the two lie far apart and a unit that names both
    lies at `other`'s."""
    if distance_km(kept, other) <= FAR_APART_KM:
        return False
    return any(distance_km(point, other) <= BACKED_KM and distance_km(point, kept) > FAR_APART_KM for point in unit_points)
