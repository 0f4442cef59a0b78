# The main edition's records a person checked by hand because their point lies in another country's outline.
from editions.placement import KEEP, LEAVE_OUT, MEND

# Records a person checked by hand because their point lies in another country's outline, or at sea where
# their plant cannot stand, or because the site was never built: id -> (action, the country the record is filed
# under, why[, the mended point as longitude and latitude]). The check leaves out any such record not listed here.
REVIEWED = {
    "wri-gppd:WRI1002978": (MEND, "IT", "The 2019 copy puts this geothermal plant at 42.2362° N, 10.8674° E, at sea "
                            "28 km off Tuscany, one degree of latitude south of the Larderello field; "
                            "powerplantmatching v0.6.0 puts Valle Secolo (114 MW, the same WRI id) at 43.2362° N, "
                            "10.8689° E, and this record carries that point.", [10.8689, 43.2362]),
    "wri-gppd:WRI1021705": (MEND, "IT", "The 2019 copy puts this geothermal plant at 42.2612° N, 10.8853° E, at sea "
                            "25 km off Tuscany, one degree of latitude south of the Larderello field; "
                            "powerplantmatching v0.6.0 puts Nuova Gabbro (19 MW) at 43.2783° N, 10.9712° E, and this "
                            "record carries that point.", [10.9712, 43.2783]),
    "wri-gppd:GBR1000412": (MEND, "GB", "The 2019 copy puts Bowmore at 56.1833° N, 2.5667° W, in the Firth of Forth, "
                            "while Bowmore is on Islay; powerplantmatching v0.6.0 puts Bowmore (6 MW) at 55.760587° N, "
                            "6.27336° W, on Islay, and this record carries that point.", [-6.27336, 55.760587]),
    "wri-gppd:GBR1000417": (KEEP, None, "on Tiree, an island the 1:50m outline does not draw; powerplantmatching "
                            "v0.6.0 gives the same point within 1 km"),
    "wri-gppd:WRI1002454": (KEEP, None, "at Tahkoluoto, Pori, on the coast 8.5 km from the 1:50m outline; "
                            "powerplantmatching v0.6.0 gives the same point within 1 km"),
    "scigrid:INET_SR_42": (MEND, "CZ", "The source files this site under Spain (ES), but its point and its name lie "
                           "in Czechia (Dolní Bojanovice, South Moravia); this record is filed under CZ."),
    "wri-gppd:WRI1020279": (MEND, "XK", "The 2019 copy files this plant under Serbia (SRB); its point and its name "
                            "(Kosovo B, at Obilić) lie in Kosovo; this record is filed under XK."),
    "wri-gppd:WRI1020280": (MEND, "XK", "The 2019 copy files this plant under Serbia (SRB); its point and its name "
                            "(Kosovo A, at Obilić) lie in Kosovo; this record is filed under XK."),
    "jrc-hydro:H5": (MEND, "LU", "The database files Vianden's pumped-storage plant under Germany (DE); its point "
                     "and its name (Vianden, on the Our) lie in Luxembourg; this record is filed under LU."),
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
    "scigrid:INET_LG_21": (LEAVE_OUT, None, "Tallinn is a regional LNG terminal planned for 2019 that was never "
                           "built; Estonia has no LNG send-out terminal (Wikipedia, \"List of LNG terminals\")"),
    "scigrid:INET_LG_28": (LEAVE_OUT, None, "Riga is a regional LNG terminal planned for 2019 that was never built; "
                           "Latvia has no LNG send-out terminal (Wikipedia, \"List of LNG terminals\")"),
    "scigrid:Stor_NonEU17": (KEEP, None, "in Crimea, which the outline file draws with Russia; kept under Ukraine, "
                             "the country the source names"),
}
