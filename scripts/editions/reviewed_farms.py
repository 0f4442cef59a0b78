# Offshore wind entries a person checked because they stand near each other with one capacity, or one lies
# inside another: which are one farm (the release draws its areas and phases each with the whole farm's
# capacity), which are part of another entry, and which are two. Each names its evidence.
ONE_FARM, TWO_FARMS, PART_OF = "one farm", "two farms", "part of"

REVIEWED_FARMS = [
    (ONE_FARM, ("pg:350", "pg:331", "pg:332"),
     "Hornsea Project 2's three phase areas each carry the whole farm's 1,386 MW (165 turbines in all): one farm "
     "(Wikipedia, \"Hornsea Wind Farm\")"),
    (ONE_FARM, ("pg:562", "pg:190", "pg:191"),
     "Nobelwind's two zones and its whole area each carry the farm's 165 MW (50 turbines): one farm "
     "(the release's three entries, one capacity and one turbine count)"),
    (ONE_FARM, ("pg:66", "pg:62"), "\"Lillebklt Syd\" is \"Lillebælt-Syd\" misspelled: one planned farm of 160 MW "
     "(the release's own two entries, one point)"),
    (TWO_FARMS, ("pg:120", "pg:562"),
     "Belwind (its first phase, 55 turbines from 2010) and Nobelwind (its second, 50 turbines from 2017) are two "
     "farms of 165 MW each (the release's own start years and turbine counts)"),
    (TWO_FARMS, ("pg:283", "pg:284"), "Walney 1 and Walney 2 are two farms of 184 MW each (Wikipedia, \"Walney Wind Farm\")"),
    (TWO_FARMS, ("pg:307", "pg:308"), "Lynn and Inner Dowsing are two farms of 97.2 MW each "
     "(the release's two areas, side by side)"),
    (TWO_FARMS, ("pg:165", "pg:166"),
     "Trianel Windpark Borkum's two phases (200 and 203.2 MW) were built one after the other, side by side "
     "(the release's two areas with their own start years)"),
    (TWO_FARMS, ("pg:178", "pg:185"), "BARD Offshore 1 (400 MW) and Veja Mate (402 MW) are two neighbouring farms "
     "(Wikipedia, \"BARD Offshore 1\")"),
    # The first entry is left to the last, which stands for the whole farm.
    (PART_OF, ("pg:538", "pg:120"),
     "Belwind I & II is Belwind 1 (165 MW, 55 turbines) and the 6 MW demonstrator the release lists as point "
     "record 1, which add up to its 171 MW and 56 turbines"),
    (PART_OF, ("pg:188", "pg:189", "pg:540"),
     "Thorntonbank Parts 1 and 2 lie inside C-Power, the farm on the Thornton Bank (Wikipedia, \"Thorntonbank Wind "
     "Farm\")"),
    (PART_OF, ("pg:207", "pg:327"),
     "Hornsea Project 1 (Njord) is drawn over Hornsea 1's own areas, its centroid on the centre area's; Hornsea 1 is "
     "the 1,218 MW of its three areas (Wikipedia, \"Hornsea Wind Farm\")"),
    (PART_OF, ("pt:408", "pg:284"),
     "Walney Phase 1 (51 turbines from 2011) is Walney 1, its point far off (Wikipedia, \"Walney Wind Farm\")"),
]

# WRI wind rows near an offshore farm of like capacity that are another plant: WRI id -> (entry, why).
APART_FROM_WRI = {
    "WRI1025855": ("pg:184", "Gode Wind 1 (its first part, 263.1 MW) and Gode Wind 2 (252 MW) are two farms "
                   "(the release's own entries Gode Wind 01 and Gode Wind 02)"),
}

# WRI wind rows that are an offshore farm the rules miss (further than 5 km, or a part of its capacity): WRI ids
# -> (entry, why). The farm's record stands for all of them.
WRI_OF_FARM = {
    ("WRI1002297",): ("pg:45", "the WRI row Horns Rev A (160 MW) is Horns Rev I (160 MW), the first farm on the Horns "
                      "Rev reef, whose second and third farms the release lists apart as Horns Rev II and III"),
    ("WRI1025864",): ("pg:169", "the WRI row Amrumbank West (301.32 MW) is the farm of that name (302.4 MW)"),
    ("GBR0002479",): ("pg:223", "the WRI row Hywind Scotland Pilot Park (30 MW) is the farm of that name (30 MW) "
                      "(Wikipedia, \"Hywind Scotland\")"),
    ("WRI1025855",): ("pg:175", "\"Gode Wind 1 - Teil 1\" (263.1 MW) is the first part of Gode Wind 1 (344.52 MW in the "
                      "release)"),
    ("GBR0002515",): ("pg:304", "\"Race Bank (Phase 1)\" (286.5 MW) is half of Race Bank (573.3 MW), built as one farm "
                      "(Wikipedia, \"Race Bank Wind Farm\")"),
    ("WRI1002273", "WRI1002274"): ("pg:540", "Areas NE and SW add up to C-Power's 325.2 MW"),
}
