// The credit each built-in edition's licence asks for, by the records' `source`, with the licence's address
// and one line on what Ampora changed in the data; shown wherever a record's source is.
import { inventorySettings } from './inventory-settings';

export type Credit = {
  credit: string;
  licence: { label: string; url: string };
  changed: string;
};

const ccBy = { label: 'CC BY 4.0', url: inventorySettings.ccByUrl };
const ogl = { label: 'Open Government Licence v3.0', url: inventorySettings.oglUrl };

// The source the WRI copy's records name.
export const wriSource = 'WRI Global Power Plant Database';

const credits: Record<string, Credit> = {
  [wriSource]: {
    credit: 'Global Power Plant Database, World Resources Institute et al., CC BY 4.0 (2019 copy)',
    licence: ccBy,
    changed:
      'Changed by Ampora: European rows only, names re-spaced and garbled ones mended where evident, country codes mapped, hydro rows a JRC record stands for merged into it, fuels mended after review, faulty points mended or left out.',
  },
  'JRC Hydro Power Plant Database': {
    credit:
      'JRC Hydro-power plants database, European Commission Joint Research Centre, CC BY 4.0. Not an official product of the European Commission.',
    licence: ccBy,
    changed:
      'Changed by Ampora: names re-spaced, country codes mapped, repeated rows merged, faulty points mended or left out.',
  },
  'SciGRID Gas': {
    credit: 'SciGRID_gas IGGIELGN, DLR Institute of Networked Energy Systems, CC BY 4.0',
    licence: ccBy,
    changed:
      'Changed by Ampora: figures the publisher filled in or estimated left out, a repeated site merged, a wrong country code mended.',
  },
  'DESNZ · UK REPD': {
    credit:
      'Contains public sector information licensed under the Open Government Licence v3.0 (DESNZ Renewable Energy Planning Database, June 2021)',
    licence: ogl,
    changed:
      'Changed by Ampora: British National Grid coordinates converted to longitude and latitude, the 4 records without coordinates left out.',
  },
  'CETMAR / EMODnet Offshore Wind Farms': {
    credit:
      'This data was downloaded from the EMODnet Portal (https://emodnet.ec.europa.eu/en/). The data originator is CETMAR.',
    licence: ccBy,
    changed:
      'Changed by Ampora: polygons placed at their area-weighted centroids; met masts, transmission assets, tidal and wave sites, test sites, unnamed areas, sites outside European territory and second entries of one farm left out; a farm the WRI copy also lists stands for its WRI record.',
  },
};

export function creditOf(source: string): Credit | undefined {
  return credits[source];
}

// The credit as one text, for titles and record fields.
export function attributionOf(source: string): string | undefined {
  const found = credits[source];
  return found && `${found.credit}. Licence: ${found.licence.url}. ${found.changed}`.replace('.. ', '. ');
}
