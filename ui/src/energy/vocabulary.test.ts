import { describe, expect, it } from 'vitest';
import { periodLabel, sourceName } from './vocabulary';
import { climateBoardZone, climateZoneCountry, climateZones, liveZones, readingCountries, zoneLabel } from './zones';

describe('energy vocabulary', () => {
  it('knows the 41 live-price zones and every climate-normal zone', () => {
    expect(liveZones.join(' ')).toBe(
      'AT BE BG CH CZ DE-LU DK1 DK2 EE ES FI FR GR HR HU IT-NORTH IT-CNORTH IT-CSOUTH IT-SOUTH IT-Sardinia IT-Sicily LT LV NL ' +
        'NO1 NO2 NO3 NO4 NO5 PL PT RO RS SE1 SE2 SE3 SE4 SI SK UA-BEI UA-IPS',
    );
    expect(liveZones).toHaveLength(41);
    // The zone list names 55 codes (SE01 to SE04 are four of them), though it is announced as 54.
    expect(climateZones).toHaveLength(55);
    expect(new Set(climateZones).size).toBe(55);
  });

  it.each([
    ['DE-LU', 'Germany and Luxembourg'],
    ['AT', 'Austria'],
    ['NO1', 'Norway (NO1)'],
    ['XX', 'XX'],
  ])('labels the zone %s as its tile does', (code, label) => {
    expect(zoneLabel(code)).toBe(label);
  });

  it.each([
    ['UKNI', 'GB', null],
    ['DE00', 'DE', 'DE-LU'],
    ['LU00', 'LU', 'DE-LU'],
    ['DKE1', 'DK', 'DK2'],
    ['ITCA', 'IT', 'IT-Calabria'],
    ['SE03', 'SE', 'SE3'],
    ['FR00', 'FR', 'FR'],
    ['FR15', 'FR', null],
    ['NOM1', 'NO', null],
  ])('files the climate zone %s under %s and board zone %s', (code, country, zone) => {
    expect(climateZoneCountry(code)).toBe(country);
    expect(climateBoardZone(code)).toBe(zone);
  });

  it.each([
    ['zenthal', 'DE-LU', ['DE', 'LU']],
    ['copernicusPecd', 'UK00', ['GB']],
    ['netzSolar', 'TenneT TSO', ['TenneT TSO', 'DE']],
    ['energinet', 'DK2', ['DK2', 'DK']],
    ['elexon', 'GB', ['GB']],
  ])('a %s reading in %s concerns %j', (source, place, countries) => {
    expect(readingCountries({ source, place })).toEqual(countries);
  });

  it.each([
    ['storage', 'Gas storage', 'Gas day'],
    ['netzWindOffshore', 'Netztransparenz · Operational offshore wind', 'UTC day'],
    ['zenthal', 'Zenthal', 'UTC day'],
    ['desnzFuel', 'DESNZ fuel prices', 'Quarter ending'],
    ['marketBoard', 'Market board', 'Reporting day'],
    ['someFeed', 'someFeed', 'Reporting day'],
  ])('names %s "%s" with period "%s"', (key, name, period) => {
    expect(sourceName(key)).toBe(name);
    expect(periodLabel(key)).toBe(period);
  });
});
