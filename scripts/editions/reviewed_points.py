# The main edition's records a person checked by hand because their point lies in another country's outline.
from editions.placement import KEEP, LEAVE_OUT, MEND

# Records a person checked by hand because their point lies in another country's outline: id -> (action,
# the country the record is filed under, why). The check leaves out any such record not listed here.
REVIEWED = {
    "scigrid:INET_SR_42": (MEND, "CZ", "The source files this site under Spain (ES), but its point and its name lie "
                           "in Czechia (Dolní Bojanovice, South Moravia); this record is filed under CZ."),
    "wri-gppd:WRI1020279": (MEND, "XK", "The 2019 copy files this plant under Serbia (SRB); its point and its name "
                            "(Kosovo B, at Obilić) lie in Kosovo; this record is filed under XK."),
    "wri-gppd:WRI1020280": (MEND, "XK", "The 2019 copy files this plant under Serbia (SRB); its point and its name "
                            "(Kosovo A, at Obilić) lie in Kosovo; this record is filed under XK."),
    "jrc-hydro:H321": (MEND, "FR", "The database files this plant under Switzerland (CH); its point and its name "
                       "(Kembs, Haut-Rhin) lie in France; this record is filed under FR."),
    "jrc-hydro:H3329": (LEAVE_OUT, None, "the point lies in Galicia, Spain, while Foz Tua is a dam in northern "
                        "Portugal; the source gives no other point"),
    "jrc-hydro:H453": (LEAVE_OUT, None, "the point lies in Baden-Württemberg, Germany, 35 km from Switzerland, "
                       "while Windisch is in Aargau, Switzerland; the source gives no other point"),
    "wri-gppd:WRI1019132": (LEAVE_OUT, None, "the point lies on Portugal's coast, the copy files the plant under "
                            "Austria and Neuötting is a town in Bavaria, Germany: neither point nor code can stand"),
    "wri-gppd:WRI1006342": (LEAVE_OUT, None, "in Ceuta, a Spanish city in North Africa, outside the European "
                            "territory the atlas draws"),
    "wri-gppd:WRI1006343": (LEAVE_OUT, None, "in Ceuta, a Spanish city in North Africa, outside the European "
                            "territory the atlas draws"),
    "wri-gppd:WRI1006672": (LEAVE_OUT, None, "in Melilla, a Spanish city in North Africa, outside the European "
                            "territory the atlas draws"),
    "scigrid:Stor_NonEU17": (KEEP, None, "in Crimea, which the outline file draws with Russia; kept under Ukraine, "
                             "the country the source names"),
}
