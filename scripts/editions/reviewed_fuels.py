# The main edition's records whose fuel a person checked against other evidence and mended: id -> (the fuel
# the record carries, why). Only these are mended; the compilation's fuels are evidence, not a rule.
REVIEWED_FUELS = {
    "wri-gppd:WRI1002927": ("Gas", "The 2019 copy files Porto Tolle as Oil; powerplantmatching v0.6.0, matched from "
                            "this WRI id, gives Natural Gas (2,140 MW, steam turbine), and this record carries Gas."),
    "wri-gppd:WRI1002973": ("Gas", "The 2019 copy files Turbigo as Oil; powerplantmatching v0.6.0, matched from this "
                            "WRI id and ENTSO-E's unit register, gives Natural Gas (1,079 MW, combined cycle), and "
                            "this record carries Gas."),
    "wri-gppd:WRI1002939": ("Gas", "The 2019 copy files Rossano as Oil; powerplantmatching v0.6.0, matched from this "
                            "WRI id and ENTSO-E's unit register, gives Natural Gas (224 MW, steam turbine), and this "
                            "record carries Gas."),
    "wri-gppd:WRI1002920": ("Gas", "The 2019 copy files Piombino as Oil; powerplantmatching v0.6.0, matched from this "
                            "WRI id, gives Natural Gas (1,202 MW, steam turbine), and this record carries Gas."),
}
