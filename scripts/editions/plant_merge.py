# The rules that keep one record per plant where two source rows describe the same one: a JRC hydro plant
# and the WRI hydro row it stands for, and a data set's own repeats of one site under another id.
import math
import re
import unicodedata

# Rule names, in the order they are tried; the edition's notes count the merges by these.
BY_WRI_COLUMN = "the JRC row's WRI cross-reference"
BY_GEO_COLUMN = "the JRC row's GEO cross-reference"
BY_POSITION = "position within 3 km, capacity within 10 % and a shared name word"
BY_ONLY_NAMESAKE = "position within 3 km and a shared name word, the only such plant there, capacity within 25 %"
BY_REPEAT = "the same name, point and capacity under another id"
RULES = (BY_WRI_COLUMN, BY_GEO_COLUMN, BY_POSITION, BY_ONLY_NAMESAKE, BY_REPEAT)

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
    upp ovre nedre wasserkraftwerk laufwasserkraftwerk speicherkraftwerk impianto idroelettrico scheme
    hpp hes hec mhe phs usina aprovechamiento salto serbia slovakia bosnia herzegovina herzegovin macedonia
    montenegro croatia slovenia albania bulgaria romania kosovo ukraine hungary
    """.split()
)


# Letters that carry no accent to strip, written as the sources' plain-letter spellings write them.
PLAIN_LETTERS = str.maketrans({"ø": "o", "Ø": "o", "æ": "ae", "Æ": "ae", "ß": "ss", "đ": "d", "Đ": "d", "ł": "l", "Ł": "l", "ı": "i"})
# A word this long that begins another names the same place ("Embrets" and "Embretsfoss").
PREFIX_LETTERS = 5


def name_words(name):
    plain = unicodedata.normalize("NFKD", name.translate(PLAIN_LETTERS)).encode("ascii", "ignore").decode().lower()
    return {word for word in re.split(r"[^a-z]+", plain) if len(word) >= 3} - GENERIC_WORDS


def share_a_word(a, b):
    for one in a:
        for other in b:
            shorter, longer = sorted((one, other), key=len)
            if shorter == longer or (len(shorter) >= PREFIX_LETTERS and longer.startswith(shorter)):
                return True
    return False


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

    def __init__(self, id, name, point, capacity, wri=None, geo=None):
        self.id, self.name, self.point, self.capacity = id, name, point, capacity
        self.wri, self.geo = wri, geo
        self.words = name_words(name)


def geo_id(geo):
    # The JRC GEO column holds the Global Energy Observatory's number, which the WRI copy writes as GEODB0042686.
    return f"GEODB{int(float(geo)):07d}" if geo else None


def match_wri(jrc, wri):
    """Pairs each WRI hydro row with the JRC plant it repeats: {wri id: (jrc id, rule)}, one WRI row per plant."""
    wri_by_id = {plant.id: plant for plant in wri}
    pairs = {}
    taken = set()
    for rule, reference in ((BY_WRI_COLUMN, lambda plant: plant.wri), (BY_GEO_COLUMN, lambda plant: geo_id(plant.geo))):
        for plant in jrc:
            other = reference(plant)
            if plant.id in taken or other not in wri_by_id or other in pairs:
                continue
            pairs[other] = (plant.id, rule)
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
    return pairs


def claim(candidates, pairs, taken, rule):
    # Nearest first, each row and each plant in one pair at most.
    for _, row_id, plant_id in candidates:
        if row_id in pairs or plant_id in taken:
            continue
        pairs[row_id] = (plant_id, rule)
        taken.add(plant_id)


def cell_of(point):
    # Cells of 0.05 degrees latitude (5.5 km), so that every plant within 3 km lies in a neighbouring cell.
    return (math.floor(point[0] * math.cos(math.radians(point[1])) / 0.05), math.floor(point[1] / 0.05))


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
