# Records a person found to be one plant twice where the rules cannot tell (across a border, across the
# sources' fuels), and pairs the rules would join that are two plants. Each names its evidence.

# id left out -> (id kept, why).
REVIEWED_TWINS = {
    "jrc-hydro:H321": ("jrc-hydro:H323", "The database lists the Rhine plant at Kembs three times within 50 m: H299 "
                       "(162.1 MW) and H323 (153.7 MW) under FR, and H321 (155 MW) under CH, though its point and its "
                       "name lie in Haut-Rhin, France; powerplantmatching v0.6.0's unit 117 \"Kembs\" (162.1 MW) names "
                       "H299 and H323 as one plant."),
    "jrc-hydro:H399": ("jrc-hydro:H3282", "Passau-Ingling, the Inn plant on the German-Austrian border, is listed under "
                       "AT (H399, 86 MW) and under DE (H3282, 86.4 MW), 90 m apart, each with the whole plant's capacity; "
                       "powerplantmatching v0.6.0 repeats it likewise (units 1205 and 4363, both \"Passau Ingling\")."),
    "wri-gppd:WRI1002761": ("jrc-hydro:H184", "RANCE in the WRI copy is the Rance tidal plant (240 MW) the JRC database "
                            "lists as H184; the copy files it as Wave and Tidal, which the hydro rules do not read; "
                            "powerplantmatching v0.6.0's unit 687 \"Rance\" names both ids."),
}

# Pairs the twin rule would join, found to be two plants: (id, id) -> why.
REVIEWED_APART = {
    ("jrc-hydro:H705", "jrc-hydro:H759"): "Hieflau-Erzbach (64 MW) and Hieflau-KW (58 MW) stand 1.6 km apart on two "
    "waters; powerplantmatching v0.6.0 keeps them as two plants (units 1648 \"Hieflau Erzbach\" and 5591 \"Hieflau\").",
}
