// The credit line each built-in edition's licence asks for, by the records' `source`; shown wherever a
// record's source is.
const attributions: Record<string, string> = {
  'WRI Global Power Plant Database': 'Global Power Plant Database, World Resources Institute et al., CC BY 4.0 (2019 copy)',
  'JRC Hydro Power Plant Database':
    'JRC Hydro-power plants database, European Commission Joint Research Centre, CC BY 4.0. Not an official product of the European Commission.',
  'SciGRID Gas': 'SciGRID_gas IGGIELGN, DLR Institute of Networked Energy Systems, CC BY 4.0',
  'DESNZ · UK REPD':
    'Contains public sector information licensed under the Open Government Licence v3.0 (DESNZ Renewable Energy Planning Database, June 2021)',
};

export function attributionOf(source: string): string | undefined {
  return attributions[source];
}
