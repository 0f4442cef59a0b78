// The text of the built-in sample workspace: four projects, forty items and fourteen citations.
#include "engine/catalog.h"

namespace quillon_engine {

// Returns a complete catalogue as JSON text in the form read_catalog_text accepts, with
// `projects`, `items` and `citations` at the top level. Records refer to each other by id: an item
// names its project, a deliverable lists its sources, and a citation joins a source to the chat or
// deliverable that uses it. The text is embedded in the program, so no file is opened, and nothing
// is parsed or checked until a reader is given the view.
std::string_view sample_workspace_text()
{
    // Each project has five sources, three chats and two deliverables. Keep the links intact when
    // editing, because the record readers do not check them: the deliverables and citations refer
    // only to items of their own project, and a citation used in a deliverable names one of its
    // listed sources. Sources marked "Ready" carry a classification and the others have null;
    // "grid-s5" also has a null extent. The raw literal needs no escaped quotes and ends at the
    // closing parenthesis followed by json and a quote. Some locators hold characters outside
    // ASCII, so the view's size counts bytes, not characters.
    static constexpr std::string_view text = R"json({
  "projects": [
    {
      "id": "estuary",
      "name": "Estuary restoration",
      "color": "green"
    },
    {
      "id": "grid",
      "name": "Grid flexibility",
      "color": "blue"
    },
    {
      "id": "housing",
      "name": "Housing supply",
      "color": "amber"
    },
    {
      "id": "transit",
      "name": "Transit access",
      "color": "violet"
    }
  ],
  "items": [
    {
      "id": "estuary-s1",
      "project": "estuary",
      "kind": "source",
      "title": "Tidal baseline.pdf",
      "format": "PDF",
      "status": "Ready",
      "body": "Field survey of three tidal reaches. Salinity was highest at the eastern inlet; two upstream gauges showed a slower tidal response.",
      "origin": "Uploaded",
      "extent": "18 pages",
      "classification": {
        "group": "Research",
        "label": "Field survey",
        "origin": "model"
      }
    },
    {
      "id": "estuary-s2",
      "project": "estuary",
      "kind": "source",
      "title": "Sampling stations.xlsx",
      "format": "XLSX",
      "status": "Ready",
      "body": "Register of 42 sampling stations with coordinates, access routes and the solar logger at each.",
      "origin": "Uploaded",
      "extent": "3 sheets",
      "classification": {
        "group": "Data",
        "label": "Station register",
        "origin": "model"
      }
    },
    {
      "id": "estuary-s3",
      "project": "estuary",
      "kind": "source",
      "title": "Marsh transects.csv",
      "format": "CSV",
      "status": "Processing",
      "body": "Vegetation cover and sediment height along twelve marsh transects, every ten metres.",
      "origin": "Uploaded",
      "extent": "144 rows",
      "classification": null
    },
    {
      "id": "estuary-s4",
      "project": "estuary",
      "kind": "source",
      "title": "Survey protocol.docx",
      "format": "DOCX",
      "status": "Ready",
      "body": "Water sampling at slack tide: bottle handling, logger calibration and field blanks.",
      "origin": "Uploaded",
      "extent": "6 pages",
      "classification": {
        "group": "Methods",
        "label": "Survey protocol",
        "origin": "user"
      }
    },
    {
      "id": "estuary-s5",
      "project": "estuary",
      "kind": "source",
      "title": "Inlet imagery.pdf",
      "format": "PDF",
      "status": "Queued",
      "body": "Drone images of the inlet at low water, marked with channel edges and the pumping station outfall.",
      "origin": "Uploaded",
      "extent": "24 pages",
      "classification": null
    },
    {
      "id": "estuary-c1",
      "project": "estuary",
      "kind": "chat",
      "title": "Baseline interpretation",
      "body": "Why do the upstream gauges lag the inlet by almost an hour at spring tide?"
    },
    {
      "id": "estuary-c2",
      "project": "estuary",
      "kind": "chat",
      "title": "Sampling gaps",
      "body": "List the stations that missed two or more sampling rounds and suggest replacements."
    },
    {
      "id": "estuary-c3",
      "project": "estuary",
      "kind": "chat",
      "title": "Review comments",
      "body": "Gather reviewer notes on the baseline draft and mark those that need new data."
    },
    {
      "id": "estuary-d1",
      "project": "estuary",
      "kind": "deliverable",
      "title": "Restoration baseline",
      "format": "Insight",
      "body": "Salinity, tidal reach and station coverage before the pumping station is switched off.",
      "sources": [
        "estuary-s1",
        "estuary-s2",
        "estuary-s4"
      ]
    },
    {
      "id": "estuary-d2",
      "project": "estuary",
      "kind": "deliverable",
      "title": "Fieldwork priorities",
      "format": "Note",
      "body": "Stations and transects to revisit first next season, ranked by data gaps.",
      "sources": [
        "estuary-s2",
        "estuary-s3"
      ]
    },
    {
      "id": "grid-s1",
      "project": "grid",
      "kind": "source",
      "title": "Demand profile.xlsx",
      "format": "XLSX",
      "status": "Ready",
      "body": "Hourly demand on the two industrial feeders over three winters, peak days flagged.",
      "origin": "Uploaded",
      "extent": "4 sheets",
      "classification": {
        "group": "Data",
        "label": "Load profile",
        "origin": "model"
      }
    },
    {
      "id": "grid-s2",
      "project": "grid",
      "kind": "source",
      "title": "Tariff schedule.pdf",
      "format": "PDF",
      "status": "Ready",
      "body": "Network tariff with three time bands, capacity charges and a discount for interruptible load.",
      "origin": "From a link",
      "extent": "12 pages",
      "classification": {
        "group": "Commercial",
        "label": "Tariff schedule",
        "origin": "user"
      }
    },
    {
      "id": "grid-s3",
      "project": "grid",
      "kind": "source",
      "title": "Dispatch events.csv",
      "format": "CSV",
      "status": "Processing",
      "body": "Flexibility calls with start time, duration, requested megawatts and delivered response.",
      "origin": "Uploaded",
      "extent": "216 rows",
      "classification": null
    },
    {
      "id": "grid-s4",
      "project": "grid",
      "kind": "source",
      "title": "Meter inventory.xlsx",
      "format": "XLSX",
      "status": "Ready",
      "body": "Half-hourly meters on the pilot feeders, with firmware and communication status.",
      "origin": "Uploaded",
      "extent": "2 sheets",
      "classification": {
        "group": "Data",
        "label": "Asset register",
        "origin": "model"
      }
    },
    {
      "id": "grid-s5",
      "project": "grid",
      "kind": "source",
      "title": "Pilot agreement.pdf",
      "format": "PDF",
      "status": "Failed",
      "body": "Three industrial sites agree curtailment limits, notice periods and availability payments.",
      "origin": "Uploaded",
      "extent": null,
      "classification": null
    },
    {
      "id": "grid-c1",
      "project": "grid",
      "kind": "chat",
      "title": "Peak demand review",
      "body": "Compare winter peaks on the two industrial feeders."
    },
    {
      "id": "grid-c2",
      "project": "grid",
      "kind": "chat",
      "title": "Tariff assumptions",
      "body": "Which time bands of the PDF tariff schedule apply to the pilot sites' night load?"
    },
    {
      "id": "grid-c3",
      "project": "grid",
      "kind": "chat",
      "title": "Meter coverage",
      "body": "How many pilot sites still lack a meter that reports every half hour?"
    },
    {
      "id": "grid-d1",
      "project": "grid",
      "kind": "deliverable",
      "title": "Flexibility outlook",
      "format": "Insight",
      "body": "Shiftable load on each feeder at winter peaks, and how often sites would be called.",
      "sources": [
        "grid-s1",
        "grid-s4"
      ]
    },
    {
      "id": "grid-d2",
      "project": "grid",
      "kind": "deliverable",
      "title": "Tariff comparison",
      "format": "Brief",
      "body": "Cost of the pilot sites' load under the current tariff and a time-of-use tariff.",
      "sources": [
        "grid-s1",
        "grid-s2"
      ]
    },
    {
      "id": "housing-s1",
      "project": "housing",
      "kind": "source",
      "title": "Planning pipeline.xlsx",
      "format": "XLSX",
      "status": "Ready",
      "body": "Schemes with consent or awaiting a decision, with dwelling counts, phasing and heat source.",
      "origin": "Uploaded",
      "extent": "5 sheets",
      "classification": {
        "group": "Planning",
        "label": "Development pipeline",
        "origin": "model"
      }
    },
    {
      "id": "housing-s2",
      "project": "housing",
      "kind": "source",
      "title": "Housing needs.pdf",
      "format": "PDF",
      "status": "Ready",
      "body": "Household projections, affordability ratios and tenure split to 2040 for the district.",
      "origin": "From a link",
      "extent": "32 pages",
      "classification": {
        "group": "Research",
        "label": "Needs assessment",
        "origin": "model"
      }
    },
    {
      "id": "housing-s3",
      "project": "housing",
      "kind": "source",
      "title": "Site boundaries.csv",
      "format": "CSV",
      "status": "Queued",
      "body": "Candidate sites with area, flood zone and distance to the nearest substation.",
      "origin": "Uploaded",
      "extent": "86 rows",
      "classification": null
    },
    {
      "id": "housing-s4",
      "project": "housing",
      "kind": "source",
      "title": "Builder interviews.docx",
      "format": "DOCX",
      "status": "Ready",
      "body": "Six builders on build rates, grid connection delays and the cost of heat pumps.",
      "origin": "Uploaded",
      "extent": "9 pages",
      "classification": {
        "group": "Research",
        "label": "Interview notes",
        "origin": "model"
      }
    },
    {
      "id": "housing-s5",
      "project": "housing",
      "kind": "source",
      "title": "Permit returns.xlsx",
      "format": "XLSX",
      "status": "Processing",
      "body": "Quarterly returns of building permits issued and completions in the district.",
      "origin": "Uploaded",
      "extent": "2 sheets",
      "classification": null
    },
    {
      "id": "housing-c1",
      "project": "housing",
      "kind": "chat",
      "title": "Delivery assumptions",
      "body": "What yearly build rate is realistic on large sites, given the grid connection queue?"
    },
    {
      "id": "housing-c2",
      "project": "housing",
      "kind": "chat",
      "title": "Affordable allocation",
      "body": "Split the affordable homes between social rent and shared ownership."
    },
    {
      "id": "housing-c3",
      "project": "housing",
      "kind": "chat",
      "title": "Site selection",
      "body": "Which candidate sites avoid the flood zone and lie within 2 km of a substation?"
    },
    {
      "id": "housing-d1",
      "project": "housing",
      "kind": "deliverable",
      "title": "Supply forecast",
      "format": "Forecast",
      "body": "Completions over ten years by site and tenure, set against the assessed need.",
      "sources": [
        "housing-s1",
        "housing-s2",
        "housing-s4"
      ]
    },
    {
      "id": "housing-d2",
      "project": "housing",
      "kind": "deliverable",
      "title": "Site shortlist",
      "format": "Note",
      "body": "Eight sites ranked by deliverability, flood risk and spare substation capacity.",
      "sources": [
        "housing-s1",
        "housing-s3"
      ]
    },
    {
      "id": "transit-s1",
      "project": "transit",
      "kind": "source",
      "title": "Timetable extract.csv",
      "format": "CSV",
      "status": "Ready",
      "body": "Weekday departures for the four corridor routes, with stop sequence and times.",
      "origin": "Uploaded",
      "extent": "480 rows",
      "classification": {
        "group": "Operations",
        "label": "Timetable",
        "origin": "model"
      }
    },
    {
      "id": "transit-s2",
      "project": "transit",
      "kind": "source",
      "title": "Stop census.xlsx",
      "format": "XLSX",
      "status": "Ready",
      "body": "Each corridor stop with its shelter, step-free access, lighting and real-time display.",
      "origin": "Uploaded",
      "extent": "3 sheets",
      "classification": {
        "group": "Data",
        "label": "Asset register",
        "origin": "model"
      }
    },
    {
      "id": "transit-s3",
      "project": "transit",
      "kind": "source",
      "title": "Rider survey.pdf",
      "format": "PDF",
      "status": "Processing",
      "body": "Survey of 1,200 riders on waiting times, transfers and how they reach their stop.",
      "origin": "Uploaded",
      "extent": "22 pages",
      "classification": null
    },
    {
      "id": "transit-s4",
      "project": "transit",
      "kind": "source",
      "title": "Route changes.pdf",
      "format": "PDF",
      "status": "Ready",
      "body": "Autumn notice: two routes leave the high street and electric buses start on the main corridor.",
      "origin": "From a link",
      "extent": "8 pages",
      "classification": {
        "group": "Operations",
        "label": "Service notice",
        "origin": "model"
      }
    },
    {
      "id": "transit-s5",
      "project": "transit",
      "kind": "source",
      "title": "Access audit.docx",
      "format": "DOCX",
      "status": "Queued",
      "body": "Step-free walking routes between the stops and the main destinations.",
      "origin": "Uploaded",
      "extent": "7 pages",
      "classification": null
    },
    {
      "id": "transit-c1",
      "project": "transit",
      "kind": "chat",
      "title": "Service intervals",
      "body": "Work out the peak and off-peak intervals on each route from the timetable."
    },
    {
      "id": "transit-c2",
      "project": "transit",
      "kind": "chat",
      "title": "Accessible stops",
      "body": "Which stops lack step-free access, and how many riders board there daily?"
    },
    {
      "id": "transit-c3",
      "project": "transit",
      "kind": "chat",
      "title": "Interchange times",
      "body": "Find the transfers where the scheduled connection is shorter than five minutes."
    },
    {
      "id": "transit-d1",
      "project": "transit",
      "kind": "deliverable",
      "title": "Corridor assessment",
      "format": "Report",
      "body": "Frequency, stop quality, interchange and bus charging needs on the corridor after the autumn changes.",
      "sources": [
        "transit-s1",
        "transit-s2",
        "transit-s4"
      ]
    },
    {
      "id": "transit-d2",
      "project": "transit",
      "kind": "deliverable",
      "title": "Stop upgrade list",
      "format": "Brief",
      "body": "Stops to upgrade first, ordered by boardings and missing step-free access.",
      "sources": [
        "transit-s2",
        "transit-s5"
      ]
    }
  ],
  "citations": [
    {
      "id": "citation-01",
      "source": "estuary-s1",
      "usedIn": "estuary-c1",
      "locator": "p. 7 · Gauge readings",
      "excerpt": "At equal tide height, the two upstream gauges peaked later than the inlet gauge."
    },
    {
      "id": "citation-02",
      "source": "estuary-s1",
      "usedIn": "estuary-d1",
      "locator": "p. 4 · Salinity",
      "excerpt": "Salinity at the eastern inlet averaged 31 PSU, falling to 18 PSU at the upper reach."
    },
    {
      "id": "citation-03",
      "source": "estuary-s2",
      "usedIn": "estuary-d2",
      "locator": "Access!B3:D10",
      "excerpt": "Stations 14 to 19 can be reached only at low water and were skipped in two rounds."
    },
    {
      "id": "citation-04",
      "source": "estuary-s4",
      "usedIn": "estuary-d1",
      "locator": "§ 2.1 · Sampling",
      "excerpt": "Samples are taken within thirty minutes of slack water at every station."
    },
    {
      "id": "citation-05",
      "source": "grid-s1",
      "usedIn": "grid-d1",
      "locator": "Winter!B12:G13",
      "excerpt": "The January peak reached 48 MW on feeder A and 37 MW on feeder B."
    },
    {
      "id": "citation-06",
      "source": "grid-s1",
      "usedIn": "grid-c1",
      "locator": "Hourly!A18:D20",
      "excerpt": "Between 17:00 and 19:00 both feeders ran above 90 per cent of their thermal rating."
    },
    {
      "id": "citation-07",
      "source": "grid-s2",
      "usedIn": "grid-d2",
      "locator": "p. 3 · Time bands",
      "excerpt": "The peak band runs from 16:00 to 20:00 on weekdays from November to February."
    },
    {
      "id": "citation-08",
      "source": "grid-s4",
      "usedIn": "grid-c3",
      "locator": "Inventory!C4:D6",
      "excerpt": "Three meters still report daily totals only and wait for a firmware upgrade."
    },
    {
      "id": "citation-09",
      "source": "housing-s1",
      "usedIn": "housing-d1",
      "locator": "Pipeline!A2:F18",
      "excerpt": "Seventeen schemes hold consent for 2,340 homes, phased over eight years."
    },
    {
      "id": "citation-10",
      "source": "housing-s2",
      "usedIn": "housing-c2",
      "locator": "p. 12 · Tenure",
      "excerpt": "Forty per cent of the assessed need is for affordable homes, mostly social rent."
    },
    {
      "id": "citation-11",
      "source": "housing-s4",
      "usedIn": "housing-d1",
      "locator": "§ 3 · Utilities",
      "excerpt": "Builders expect a grid connection for a large site to take eighteen months or more."
    },
    {
      "id": "citation-12",
      "source": "transit-s1",
      "usedIn": "transit-c1",
      "locator": "Rows 221–237",
      "excerpt": "Route 4 runs every twelve minutes at the peak and every twenty minutes after 19:00."
    },
    {
      "id": "citation-13",
      "source": "transit-s2",
      "usedIn": "transit-d2",
      "locator": "Stops!D9:G14",
      "excerpt": "Six stops on the northern section have neither a shelter nor step-free access."
    },
    {
      "id": "citation-14",
      "source": "transit-s4",
      "usedIn": "transit-d1",
      "locator": "p. 2 · Autumn changes",
      "excerpt": "From October, route 2 leaves the high street and serves the hospital every ten minutes."
    }
  ]
}
)json";
    // Copies just the view, not the characters. The literal has static storage, so callers may
    // keep the result for the whole run and need not free it, and repeated calls give the same
    // text.
    return text;
}

}
