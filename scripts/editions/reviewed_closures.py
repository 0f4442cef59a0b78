# Closures a person checked by hand: powerplantmatching gives a closure year for a nuclear unit or a plant over
# 1 GW, which the edition takes only from here. id -> (verdict, year or None, why, with the evidence's address[,
# the id of a powerplantmatching unit that is the record's plant but names no id of it]).
# A record it names closed carries the year found; one found running keeps its status; one shut down but not
# closed for good says so. An entry may close a plant the compilation gives no closure year for. Where no
# evidence was at hand (Litoral, Karlshamn's reserve units) there is no entry, and the record stands unmarked
# and listed unreviewed.
from editions.closures import CLOSED, DISMANTLED, RUNNING, SHUT_DOWN

REVIEWED_CLOSURES = {
    "wri-gppd:WRI1002782": (RUNNING, None, "Tricastin runs: in August 2023 the French safety authority (ASN) let "
                            "reactor 1 operate ten years beyond its fourth periodic review "
                            "(https://sfeninenglish.org/tricastin-1-frances-first-reactor-authorised-to-reach-50-years-of-operation/); "
                            "powerplantmatching's 2021 is the end of its first 40 years, a plan"),
    "wri-gppd:WRI1002694": (RUNNING, None, "Blayais runs: the ASN's 2021 decision on the 900 MWe reactors opens ten "
                            "more years after their fourth periodic review "
                            "(https://www.w24news.com/news-blayais-nuclear-power-plant-authorized-to-operate-ten-more-years/); "
                            "powerplantmatching's 2023 is a plan"),
    "wri-gppd:WRI1002779": (RUNNING, None, "the record's 1,830 MW are Saint-Laurent B1 and B2, which the ASN's 2023 "
                            "report lists in operation (https://french-nuclear-safety.fr/publications/2024/Abstracts-Annual-Report-2023/52); "
                            "only the gas-cooled A1 and A2 closed, in 1990 and 1992"),
    "wri-gppd:GBR1000053": (RUNNING, None, "Hartlepool runs: EDF extended its generation to March 2028 in September "
                            "2025 (https://www.nsenergybusiness.com/news/edf-extends-operational-life-of-heysham-1-and-hartlepool-nuclear-stations/)"),
    "wri-gppd:WRI1002962": (RUNNING, None, "Tavazzano e Montanaso runs on gas: its operator lists the two combined-cycle "
                            "units of 2004 and 2005 in operation and a third opened in 2025 "
                            "(https://epproduzione.com/en/business/power-generation/tavazzano-and-montanaso/); only the "
                            "320 MW unit of 1992 was mothballed, in 2013"),
    "wri-gppd:WRI1002727": (CLOSED, 2020, "Fessenheim's first reactor stopped on 22 February 2020 and its second on "
                            "29-30 June 2020 (https://www.lematin.ch/story/la-centrale-nucleaire-de-fessenheim-definitivement-debranchee-457110193359)"),
    "wri-gppd:WRI1006001": (CLOSED, 2019, "Philippsburg 2 was shut down permanently on 31 December 2019 under the "
                            "German nuclear phase-out (https://www.neimagazine.com/news/germany-shuts-down-philippsburg-2-7585797/)"),
    "wri-gppd:WRI1005621": (CLOSED, 2021, "Brokdorf was taken off the grid on 31 December 2021 under the German "
                            "nuclear phase-out (https://www.enerdata.net/publications/daily-energy-news/germany-shuts-three-its-last-six-nuclear-plants-over-4-gw.html)"),
    "wri-gppd:WRI1005703": (CLOSED, 2021, "Grohnde was taken off the grid on 31 December 2021 under the German "
                            "nuclear phase-out (https://www.enerdata.net/publications/daily-energy-news/germany-shuts-three-its-last-six-nuclear-plants-over-4-gw.html); "
                            "powerplantmatching's unit 180 \"Grohnde\" (1,360 MW, 2021) is this plant though it names no WRI id",
                            "180"),
    "wri-gppd:WRI1005856": (CLOSED, 2021, "the record's 2,572 MW are Gundremmingen B and C; unit C, the last in "
                            "operation, was shut down on 31 December 2021 (https://www.zdf.de/nachrichten/wirtschaft/ausstieg-atomkraftwerke-silvester-100.html); "
                            "powerplantmatching's unit 153 \"Gundremmingen\" (1,288 MW, 2021) is this plant though it names "
                            "no WRI id", "153"),
    "wri-gppd:WRI1005849": (CLOSED, 2023, "Isar 2 was disconnected on 15 April 2023, the last day the Atomic Energy "
                            "Act allowed (https://in.marketscreener.com/quote/stock/RWE-AG-436529/news/Historic-nuclear-phase-out-completed-but-problems-not-yet-solved-43509951/)"),
    "wri-gppd:WRI1005659": (CLOSED, 2023, "Emsland was disconnected on 15 April 2023, the last day the Atomic Energy "
                            "Act allowed (https://in.marketscreener.com/quote/stock/RWE-AG-436529/news/Historic-nuclear-phase-out-completed-but-problems-not-yet-solved-43509951/)"),
    "wri-gppd:WRI1005974": (CLOSED, 2023, "Neckarwestheim 2 was disconnected on 15 April 2023, the last day the Atomic "
                            "Energy Act allowed (https://in.marketscreener.com/quote/stock/RWE-AG-436529/news/Historic-nuclear-phase-out-completed-but-problems-not-yet-solved-43509951/)"),
    "wri-gppd:WRI1004274": (CLOSED, 2019, "Mühleberg was switched off permanently on 20 December 2019 "
                            "(http://www.swissinfo.ch/eng/muehleberg-nuclear-plant--_switzerland-proceeds-with-historic-nuclear-shutdown-/45449072)"),
    "wri-gppd:GBR1000052": (CLOSED, 2021, "EDF moved Dungeness B into defuelling with immediate effect in June 2021; it "
                            "had not generated since September 2018 (https://finspection.info/edf-energy-starts-defuelling-phase-of-dungeness-b-with-immediate-effect-by-reuters)"),
    "wri-gppd:GBR1000057": (CLOSED, 2022, "Hunterston B's last reactor was shut down on 7 January 2022 "
                            "(https://www.dailymail.co.uk/news/article-10378829/Hunterston-B-nuclear-plant-Scotland-switched-46-YEARS.html)"),
    "wri-gppd:GBR1000147": (CLOSED, 2018, "Eggborough closed at the end of September 2018, when its capacity contract "
                            "ended (https://www.theguardian.com/business/2018/feb/02/yorkshire-coal-plant-to-close-with-loss-of-200-jobs-eggborough)"),
    "wri-gppd:GBR1000142": (CLOSED, 2019, "Cottam was switched off on 30 September 2019 "
                            "(https://www.bbc.co.uk/news/uk-england-nottinghamshire-49879439)"),
    "wri-gppd:GBR1000374": (CLOSED, 2020, "RWE closed Aberthaw B on 31 March 2020 "
                            "(https://www.worldcoal.com/power/02082019/rwe-to-close-aberthaw-power-plant/)"),
    "wri-gppd:GBR1000143": (CLOSED, 2023, "West Burton A closed at midnight on 31 March 2023 "
                            "(https://www.current-news.co.uk/edfs-west-burton-a-coal-fired-plant-officially-closes/)"),
    "wri-gppd:GBR1000496": (CLOSED, 2024, "Ratcliffe-on-Soar, Britain's last coal plant, shut down on 30 September 2024 "
                            "(https://www.telegraph.co.uk/news/2024/09/09/death-of-coal-ratcliffe-on-soar-power-station/)"),
    "wri-gppd:WRI1002712": (CLOSED, 2018, "the record's 1,370 MW are Cordemais's two oil units of 700 MW: unit 2 "
                            "stopped in May 2017 (http://www.presseocean.fr/actualite/energie-edf-cordemais-l-une-des-deux-tranches-fioul-a-ferme-02-05-2017-228414) "
                            "and unit 3 on 31 March 2018 (https://www.romandie.com/news/EDF-a-arrete-sa-derniere-centrale-au-fioul/905099.rom); "
                            "powerplantmatching's 1996 is no closure of these units"),
    "wri-gppd:WRI1019298": (CLOSED, 2019, "the record is Hemweg 8, Vattenfall's coal unit, closed on 23 December 2019 "
                            "by the Dutch coal ban (https://group.vattenfall.com/press-and-media/newsroom/2019/vattenfalls-last-coal-power-plant-in-the-netherlands-is-closing); "
                            "the gas-fired Hemweg 9 is another plant"),
    "wri-gppd:WRI1023227": (CLOSED, 2021, "Sines went offline at midnight on 14 January 2021 "
                            "(https://www.eureporter.co/world/portugal/2021/01/15/portugal-to-be-coal-free-by-years-end/)"),
    "wri-gppd:WRI1023654": (CLOSED, 2020, "Teruel (Andorra) was disconnected on 13 February 2020 and its closure "
                            "authorised on 29 June 2020 (https://elespanol.com/invertia/empresas/energia/20200709/gobierno-autoriza-endesa-termicas-compostilla-leon-teruel/503950116_0.amp.html)"),
    "wri-gppd:WRI1006393": (CLOSED, 2020, "the closure of Compostilla II's units 3, 4 and 5 was authorised on 29 June "
                            "2020 (https://elespanol.com/invertia/empresas/energia/20200709/gobierno-autoriza-endesa-termicas-compostilla-leon-teruel/503950116_0.amp.html)"),
    "wri-gppd:WRI1061092": (CLOSED, 2021, "Kardia's last lignite unit switched off for good in May 2021 "
                            "(https://www.ekathimerini.com/economy/1160729/kardia-lignite-fired-power-unit-switches-off-for-good/)"),
    "wri-gppd:WRI1019096": (CLOSED, 2021, "Mintia was mothballed in 2021 and its creditors approved the withdrawal "
                            "and closure of its units in December 2021 (https://www.gem.wiki/Mintia-Deva_power_station)"),
    "wri-gppd:WRI1005953": (CLOSED, 2021, "Vattenfall took Moorburg off the grid in December 2020 after the first "
                            "hard-coal closure auction, and from January 2021 it could no longer sell power "
                            "(https://pledgetimes.com/hamburg-vattenfall-takes-coal-power-plant-moorburg-off-the-grid-welt/)",
                            "790"),
    "wri-gppd:WRI1005765": (CLOSED, 2024, "Uniper shut Heyden 4 down for good on 30 September 2024 "
                            "(https://www.tagesschau.de/inland/regional/nordrheinwestfalen/wdr-steinkohlekraftwerk-heyden-ist-nun-geschichte-100.html)",
                            "841"),
    "wri-gppd:WRI1006143": (CLOSED, 2021, "Uniper's Wilhelmshaven coal plant (757 MW) ended commercial operation and "
                            "closed by 8 December 2021 after the second closure auction "
                            "(https://www.ndr.de/nachrichten/niedersachsen/oldenburg_ostfriesland/Wilhelmshaven-Aus-fuer-Steinkohlekraftwerk-besiegelt,aktuelloldenburg7010.html)",
                            "809"),
    "wri-gppd:WRI1005683": (CLOSED, 2021, "RWE closed Frimmersdorf's last two units for good on 30 September 2021, at "
                            "the end of their four years of security standby (https://www.radioerft.de/artikel/bedburgfrimmersdorf-braunkohlekraftwerk-stillgelegt-1087751.html)",
                            "543"),
    "wri-gppd:WRI1005915": (CLOSED, 2017, "Voerde's units A and B (RWE, run by Steag) stopped at the end of March "
                            "2017, when the whole site closed (https://www.wp.de/region/kraftwerk-der-steag-in-voerde-ist-geschichte-id210122851.html); "
                            "powerplantmatching's unit 1672 \"Voerde West\" (2,234 MW, 2017) is the site though it names no WRI id",
                            "1672"),
    "wri-gppd:WRI1005917": (CLOSED, 2017, "Steag's Voerde West units 1 and 2 stopped on 31 March 2017 "
                            "(https://www.wp.de/region/kraftwerk-der-steag-in-voerde-ist-geschichte-id210122851.html); "
                            "powerplantmatching's unit 1672 \"Voerde West\" (2,234 MW, 2017) is the site though it names no WRI id",
                            "1672"),
    "wri-gppd:WRI1002253": (CLOSED, 2016, "Langerlo, Belgium's last coal plant, burned its last coal on 30 March 2016 "
                            "(https://www.climatechangenews.com/2016/04/05/belgium-quits-coal-power-with-langerlo-plant-closure/); "
                            "the WRI copy of 2019 still lists it"),
    "wri-gppd:WRI1019307": (CLOSED, 2015, "ENGIE closed the Gelderland coal plant in Nijmegen on 31 December 2015 "
                            "(https://www.engie.nl/over-ons/projecten/centrale-gelderland/geschiedenis); the WRI copy of "
                            "2019 still lists it"),
    "wri-gppd:WRI1005623": (CLOSED, 2020, "Buschhaus left the market for four years of security standby on 1 October "
                            "2016, to be closed for good after them (https://www.volksstimme.de/sachsen-anhalt/mibrag-legt-braunkohlekraftwerk-buschhaus-vorzeitig-still-695842)",
                            "165"),
    "wri-gppd:WRI1005692": (CLOSED, 2019, "the Kiel coal plant on the Ostufer was taken off the grid for good on 31 "
                            "March 2019 (https://www.shz.de/regionales/kiel/die-letzte-kohle-ist-verbrannt-id23211652.html)",
                            "953"),
    "wri-gppd:GBR0000174": (RUNNING, None, "Drax's units converted to biomass run (Wikipedia, \"Drax Power "
                            "Station\"); only its last two coal units closed, in March 2023 "
                            "(https://carbon-pulse.com/167492/)"),
    "wri-gppd:WRI1019170": (RUNNING, None, "the record's 750 MW are Prunéřov II's three 250 MW units, retrofitted by ČEZ "
                            "and back in service in 2016 (Wikipedia, \"Prunéřov Power Station\"); powerplantmatching's 2020 "
                            "closes the old Prunéřov I units it lumps with them"),
    "wri-gppd:WRI1019166": (RUNNING, None, "the record's 640 MW are Ledvice's new 660 MW unit 6, in service since 2017 "
                            "(Wikipedia, \"Ledvice Power Station\"); powerplantmatching's 2020 closes the older units it lumps "
                            "with it"),
    "wri-gppd:GBR1000056": (CLOSED, 2022, "EDF shut Hinkley Point B's last reactor down on 1 August 2022 (Wikipedia, "
                            "\"Hinkley Point B nuclear power station\"); powerplantmatching v0.6.0 lumps it with Hinkley Point "
                            "A and C under one unit without a closure"),
    "wri-gppd:WRI1002900": (CLOSED, 2021, "Enel closed La Spezia's coal unit in 2021, the first of Italy's coal "
                            "closures (Wikipedia, \"Centrale termoelettrica Eugenio Montale\"); powerplantmatching v0.6.0's "
                            "2025 for its unit 465 is the national phase-out date, a plan"),
    "wri-gppd:GBR2000811": (CLOSED, 2017, "Uskmouth's coal units stopped in 2017 (powerplantmatching v0.6.0's unit 217 "
                            "\"Uskmouth\", Hard Coal, 1961-2017; Wikipedia, \"Uskmouth power station\"); the WRI copy of 2019 "
                            "still lists them"),
    "wri-gppd:WRI1005114": (SHUT_DOWN, 2022, "Zaporizhzhia's six reactors have sent no power to the grid since September "
                            "2022, held in shutdown under Russian occupation (IAEA updates; Wikipedia, \"Zaporizhzhia Nuclear "
                            "Power Plant\"); not closed for good"),
    "wri-gppd:WRI1002927": (CLOSED, 2015, "Porto Tolle is an oil plant, closed by 2015, when Enel listed it among the "
                            "23 closed thermal plants of its Futur-e redevelopment programme (Wikipedia, \"Centrale "
                            "termoelettrica di Porto Tolle\"); powerplantmatching v0.6.0's Natural Gas is no mend of it"),
    "wri-gppd:WRI1002920": (CLOSED, 2015, "Piombino (Tor del Sale) is an oil plant, closed by 2015, when Enel listed it "
                            "among the 23 closed thermal plants of its Futur-e redevelopment programme; "
                            "powerplantmatching v0.6.0's Natural Gas is no mend of it"),
    "wri-gppd:WRI1002939": (CLOSED, 2015, "Rossano is an oil plant, closed by 2015, when Enel listed it among the 23 "
                            "closed thermal plants of its Futur-e redevelopment programme; powerplantmatching v0.6.0's "
                            "Natural Gas is no mend of it"),
    "wri-gppd:WRI1029996": (DISMANTLED, 2024, "the EMODnet wind farms release of 2026-01-27 lists Vindeby-Lolland "
                            "(point record 31: 11 turbines, 4.95 MW, from 1991) as Dismantled, in its update of 2024"),
    "wri-gppd:WRI1002162": (DISMANTLED, 2025, "the EMODnet wind farms release of 2026-01-27 lists Utgrunden I "
                            "(polygon record 529: 7 turbines, 10.5 MW, from 2000) as Dismantled, in its update of 2025"),
    "wri-gppd:WRI1005359": (DISMANTLED, 2024, "the EMODnet wind farms release of 2026-01-27 lists Irene Vorrink I and "
                            "II (point records 272 and 273: 28 turbines, 11.4 and 5.4 MW, the record's 16.8 MW, from "
                            "1996 and 1997) as Dismantled, in its update of 2024"),
    "wri-gppd:WRI1002275": (CLOSED, 2025, "Tihange 1 was shut down for good on 30 September 2025 under Belgium's "
                            "nuclear phase-out (Wikipedia, \"Tihange Nuclear Power Station\")"),
}

# Records that stand for a group of units of which some closed: id -> (((year, MW, units), ...), why). The
# record keeps its capacity and status; its `closedInPart` detail names what closed, and the example day runs
# only the rest.
REVIEWED_PART_CLOSURES = {
    "wri-gppd:WRI1002223": (((2022, 1006, "Doel 3"), (2025, 433, "Doel 1"), (2025, 433, "Doel 2")),
                            "the record's 2,910 MW are Doel 1 to 4 (433, 433, 1,006 and 1,039 MW net, which add up to "
                            "powerplantmatching v0.6.0's 2,911 MW for its unit 13 \"Doel\"); Doel 3 closed on 23 September "
                            "2022, Doel 1 on 14 February 2025 and Doel 2 on 30 November 2025, while Doel 4 runs on to 2035 "
                            "(Wikipedia, \"Doel Nuclear Power Station\")"),
    "wri-gppd:WRI1002277": (((2023, 1008, "Tihange 2"),),
                            "the record's 2,053.8 MW are Tihange 2 and 3 (1,008 and 1,038 MW net; with Tihange 1's 962 MW "
                            "they add up to powerplantmatching v0.6.0's 3,008 MW for its unit 14 \"Tihange\"); Tihange 2 "
                            "closed on 31 January 2023, while Tihange 3 runs on to 2035 (Wikipedia, \"Tihange Nuclear Power "
                            "Station\")"),
    "wri-gppd:WRI1002168": (((2017, 1203, "Oskarshamn 1 and 2"),),
                            "the record's 2,603 MW are Oskarshamn 1 to 3; units 1 and 2 closed in 2017 and 2016 (Wikipedia, "
                            "\"Oskarshamn Nuclear Power Plant\"), and powerplantmatching v0.6.0 lists only unit 3 in service "
                            "(its unit 4 \"Oskarshamn\", 1,400 MW): 1,203 MW of the record have closed"),
}
