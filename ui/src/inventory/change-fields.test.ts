import { describe, expect, it } from 'vitest';
import { comparableFields, diffRows, propertyFields, sourceEditions } from './change-fields';
import { record } from './test-records';

describe('change fields', () => {
  it('shows a move of the coordinates as one row', () => {
    const before = record('wri-gppd:G1');
    const after = record('wri-gppd:G1', { coordinates: [10.5, 52.25] });
    expect(diffRows(before, after)).toEqual([{ label: 'Longitude, latitude', prior: '10, 52', next: '10.5, 52.25' }]);
  });

  it('labels a detail without a label "Detail · {key}" and marks the missing side', () => {
    const before = record('wri-gppd:G1', { details: { operator: 'A' } });
    const after = record('wri-gppd:G1', { details: { operator: 'A', gridNode: 'N-7' } });
    expect(diffRows(before, after)).toEqual([{ label: 'Detail · gridNode', prior: '—', next: 'N-7' }]);
    expect(diffRows(before, before)).toEqual([]);
  });

  it('lists the recorded capacity of a planned 0 MW offshore wind farm beside "Unreported"', () => {
    const planned = record('emodnet-wind:W1', { status: 'Planned', capacity: { value: 0, unit: 'MW' } });
    const fields = comparableFields(planned);
    expect(fields.find((field) => field.label === 'Capacity')?.text).toBe('Unreported');
    expect(fields.find((field) => field.label === 'Recorded capacity')?.text).toBe('0 MW');
    expect(propertyFields(planned).map((field) => field.label)).toContain('Record ID');
    expect(propertyFields(planned).map((field) => field.label)).not.toContain('Source URL');
  });

  it('credits each built-in edition as its licence asks, and nothing for other sources', () => {
    const credited = (source: string) =>
      comparableFields(record('x:1', { source })).find((field) => field.label === 'Attribution')?.text;
    // The credit, the licence's address and what was changed, for each built-in edition.
    for (const [source, credit, licence] of [
      [
        'WRI Global Power Plant Database',
        'Global Power Plant Database, World Resources Institute et al., CC BY 4.0 (2019 copy). ',
        'creativecommons.org/licenses/by/4.0/',
      ],
      [
        'JRC Hydro Power Plant Database',
        'JRC Hydro-power plants database, European Commission Joint Research Centre, CC BY 4.0.',
        'creativecommons.org/licenses/by/4.0/',
      ],
      [
        'SciGRID Gas',
        'SciGRID_gas IGGIELGN, DLR Institute of Networked Energy Systems, CC BY 4.0. ',
        'creativecommons.org/licenses/by/4.0/',
      ],
      [
        'DESNZ · UK REPD',
        'Contains public sector information licensed under the Open Government Licence v3.0 (DESNZ Renewable Energy Planning Database, June 2021). ',
        'open-government-licence/version/3/',
      ],
      [
        'CETMAR / EMODnet Offshore Wind Farms',
        'This data was downloaded from the EMODnet Portal (https://emodnet.ec.europa.eu/en/). The data originator is CETMAR. ',
        'creativecommons.org/licenses/by/4.0/',
      ],
    ]) {
      const text = credited(source) ?? '';
      expect(text.startsWith(credit), source).toBe(true);
      expect(text).toContain(`Licence: https://`);
      expect(text).toContain(licence);
      expect(text).toContain('Changed by Ampora: ');
    }
    expect(credited('A project’s own source')).toBeUndefined();
    // The preview shows the credit with its link beside the fields, not as one of them.
    expect(propertyFields(record('x:1', { source: 'SciGRID Gas' })).map((field) => field.label)).not.toContain(
      'Attribution',
    );
  });

  it('groups editions by source, vintage and kind, largest first, with offshore-wind phases', () => {
    const editions = sourceEditions([
      record('emodnet-wind:1', { source: 'EMODnet', status: 'Planned', country: 'DK' }),
      record('emodnet-wind:2', { source: 'EMODnet', status: 'Production', country: 'DE' }),
      record('emodnet-wind:3', { source: 'EMODnet', status: 'Production', country: 'DE' }),
      record('jrc-hydro:1', { source: 'JRC' }),
    ]);
    expect(editions.map((edition) => [edition.source, edition.count, edition.countries.size])).toEqual([
      ['EMODnet', 3, 2],
      ['JRC', 1, 1],
    ]);
    expect([...editions[0].phases]).toEqual([
      ['Planned', 1],
      ['Production', 2],
    ]);
  });
});
