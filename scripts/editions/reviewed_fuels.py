# The main edition's records whose fuel a person checked against other evidence and mended: id -> (the fuel
# the record carries, why). Only these are mended; the compilation's fuels are evidence, not a rule.
REVIEWED_FUELS = {
    "wri-gppd:WRI1002973": ("Gas", "The 2019 copy files Turbigo as Oil; powerplantmatching v0.6.0, matched from this "
                            "WRI id and ENTSO-E's unit register, gives Natural Gas (1,079 MW, combined cycle), and "
                            "this record carries Gas."),
    "wri-gppd:GBR0000174": ("Biomass", "The 2019 copy files Drax as Coal; its running units burn biomass "
                            "(powerplantmatching v0.6.0's unit 10786, Solid Biomass, 2,580 MW), and this record carries "
                            "Biomass."),
    "wri-gppd:WRI1029976": ("Oil", "The 2019 copy files Karlshamn as Hydro; Karlshamnsverket is an oil-fired plant "
                            "(powerplantmatching v0.6.0, matched from this WRI id, gives Oil, steam turbine, and ENTSO-E's "
                            "unit register), and this record carries Oil."),
}
