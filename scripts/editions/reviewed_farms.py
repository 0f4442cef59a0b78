# Offshore wind entries a person checked because they stand near each other with one capacity: which are one
# farm (the release draws its areas and phases each with the whole farm's capacity) and which are two.
ONE_FARM, TWO_FARMS = "one farm", "two farms"

REVIEWED_FARMS = [
    (ONE_FARM, ("pg:350", "pg:331", "pg:332"),
     "Hornsea Project 2's three phase areas each carry the whole farm's 1,386 MW (165 turbines in all): one farm"),
    (ONE_FARM, ("pg:562", "pg:190", "pg:191"),
     "Nobelwind's two zones and its whole area each carry the farm's 165 MW (50 turbines): one farm"),
    (ONE_FARM, ("pg:66", "pg:62"), "\"Lillebklt Syd\" is \"Lillebælt-Syd\" misspelled: one planned farm of 160 MW"),
    (TWO_FARMS, ("pg:120", "pg:562"),
     "Belwind (its first phase, 55 turbines from 2010) and Nobelwind (its second, 50 turbines from 2017) are two "
     "farms of 165 MW each"),
    (TWO_FARMS, ("pg:283", "pg:284"), "Walney 1 and Walney 2 are two farms of 184 MW each"),
    (TWO_FARMS, ("pg:307", "pg:308"), "Lynn and Inner Dowsing are two farms of 97.2 MW each"),
    (TWO_FARMS, ("pg:165", "pg:166"),
     "Trianel Windpark Borkum's two phases (200 and 203.2 MW) were built one after the other, side by side"),
    (TWO_FARMS, ("pg:178", "pg:185"), "BARD Offshore 1 (400 MW) and Veja Mate (402 MW) are two neighbouring farms"),
]

# WRI wind rows near an offshore farm of like capacity that are another plant: WRI id -> (entry, why).
APART_FROM_WRI = {
    "WRI1025855": ("pg:184", "Gode Wind 1 (its first part, 263.1 MW) and Gode Wind 2 (252 MW) are two farms"),
}
